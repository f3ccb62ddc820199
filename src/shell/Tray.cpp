#include "shell/Tray.h"

#include "shell/AppVisibility.h"
#include "shell/TrayArt.h"

#if JUCE_LINUX || JUCE_BSD
#include "dbus/DBusMenu.h"
#include "dbus/IconThemeFolder.h"
#include "dbus/StatusNotifierItem.h"
#endif

Tray::Tray(juce::Component& panelToShow)
    : panel(panelToShow), recall(std::make_shared<PanelRecall>(panelToShow))
{
#if JUCE_LINUX || JUCE_BSD
    openBus();
    // With a bus, the watcher's presence decides, once the bus has answered.
    if (bus != nullptr)
        return;
#endif
    fallBack();
}

Tray::~Tray()
{
#if JUCE_LINUX || JUCE_BSD
    closeBus();
#endif
}

void Tray::fallBack()
{
    use(TrayIcon::desktopHasTray() ? Kind::xembed : Kind::none);
}

void Tray::use(Kind kind)
{
    if (kind != Kind::xembed)
        xembed.reset();

    if (kind == Kind::xembed && xembed == nullptr)
    {
        xembed = std::make_unique<TrayIcon>(panel);
        panel.addChildComponent(*xembed);
        xembed->onSightChanged = [this] { iconShownOrNot(); };
        xembed->setIconImage(TrayArt::forBar(TrayIcon::barOfTray()), TrayArt::templateImage());
    }

    const bool changed = kind != current;
    current = kind;
    if (changed)
        iconShownOrNot();
}

void Tray::iconShownOrNot()
{
    // Nothing could bring a hidden panel back any more. (An XEmbed icon its
    // host has yet to take is given the few seconds of its watch.)
    const bool lost = current == Kind::none || (current == Kind::xembed && xembed->isOutOfSight());
    if (lost && AppVisibility::isApplicationHidden())
        recall->bringBack();

    if (onChange)
        onChange();
}

#if JUCE_LINUX || JUCE_BSD

void Tray::openBus()
{
    using namespace q5::dbus;

    bus = BusConnection::openSession();
    if (bus == nullptr)
        return;

    // The bus failing or going away leaves what the display offers.
    bus->onDisconnected = [this]
    {
        closeBus();
        fallBack();
    };

    const auto bringBack = [weakRecall = std::weak_ptr<PanelRecall>(recall)]
    {
        if (auto r = weakRecall.lock())
            r->bringBack();
    };
    const auto menu = TrayIcon::makeMenu(bringBack);
    busMenu = std::make_unique<DBusMenu>(*bus, "/MenuBar");
    busMenu->setItems(DBusMenu::itemsOf(menu));

    StatusNotifierItem::Appearance look;
    look.id = look.title = "Q5 Control Panel";
    look.category = "Hardware";
    // Hosts that colour symbolic icons to suit their bar find this one by
    // name; the others draw the pictures, which read on any bar.
    look.iconName = TrayArt::symbolicIconName;
    look.iconThemePath = IconThemeFolder::provide(look.iconName, TrayArt::symbolicSvg());
    look.pixmaps =
        StatusNotifierItem::pixmapsOf(TrayArt::forBar(TrayArt::Bar::unknown), {16, 22, 24, 32, 48, 64});
    look.toolTip = "Show the panel or exit";
    look.menuPath = busMenu->path();
    item = std::make_unique<StatusNotifierItem>(*bus, std::move(look));

    item->onActivate = bringBack;
    item->onRegistration = [this](bool accepted) { registered(accepted); };

    watcher = std::make_unique<StatusNotifierWatcherProxy>(*bus);
    watcher->onState = [this](const StatusNotifierWatcherProxy::State& state) { watcherSays(state); };
    if (!watcher->isFollowing())
        closeBus();
}

void Tray::closeBus()
{
    stopTimer();
    watcher.reset();
    item.reset();
    busMenu.reset();
    bus.reset();
}

void Tray::watcherSays(const q5::dbus::StatusNotifierWatcherProxy::State& state)
{
    if (!state.present)
    {
        stopTimer();
        awaitingAnswer = false;
        fallBack();
        return;
    }
    if (state.owner != attemptsWith)
    {
        attempts = 0;
        attemptsWith = state.owner;
    }

    // Without a host nothing would draw the item: it waits for one, and
    // meanwhile the XEmbed icon, if any, stands in.
    if (!state.hostRegistered)
    {
        stopTimer();
        fallBack();
        return;
    }

    if (state.lists(item->uniqueName()))
    {
        stopTimer();
        use(Kind::statusNotifierItem);
        return;
    }

    // Not (or no longer) listed: nothing shows the item, so "close" must not
    // count on it. The watcher is asked again, unless an answer or a later
    // try is on its way.
    if (current == Kind::statusNotifierItem)
        fallBack();
    if (awaitingAnswer || isTimerRunning())
        return;
    if (attempts == 0)
        registerItem();
    else
        registerLater();
}

void Tray::registerItem()
{
    // The other icon goes first, so the two are never up together; should
    // the watcher refuse the item, it comes back.
    xembed.reset();
    ++attempts;
    awaitingAnswer = true;
    item->registerWithWatcher();
}

void Tray::registered(bool accepted)
{
    awaitingAnswer = false;
    // The watcher's list tells whether the item is shown; a watcher that has
    // only just taken its name may not serve its object yet.
    if (accepted)
        watcher->refresh();
    else
        registerLater();
}

void Tray::registerLater()
{
    fallBack();
    if (attempts >= maxAttempts)
        return;
    startTimer(firstRetryDelayMs << (attempts - 1));
}

#endif

void Tray::timerCallback()
{
    stopTimer();
#if JUCE_LINUX || JUCE_BSD
    if (watcher != nullptr && watcher->state().present)
        registerItem();
#endif
}
