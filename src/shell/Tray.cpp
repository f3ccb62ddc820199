#include "shell/Tray.h"

#include "shell/AppVisibility.h"

#include <BinaryData.h>

#if JUCE_LINUX || JUCE_BSD
#include "dbus/DBusMenu.h"
#include "dbus/StatusNotifierItem.h"
#endif

namespace
{
juce::Image trayArt()
{
    // Decoded when asked, twice at most: the framework's image cache would
    // keep a timer running for as long as the picture is in use.
    return juce::ImageFileFormat::loadFrom(BinaryData::img_TrayIcon_png, BinaryData::img_TrayIcon_pngSize);
}
} // namespace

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
        const auto art = trayArt();
        xembed->setIconImage(art, art);
    }

    const bool changed = kind != current;
    current = kind;

    // Nothing could bring a hidden panel back any more.
    if (kind == Kind::none && AppVisibility::isApplicationHidden())
        recall->bringBack();

    if (changed && onChange)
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
    look.iconName = "com.velmora.q5controlpanel";
    look.pixmaps = StatusNotifierItem::pixmapsOf(trayArt(), {16, 22, 24, 32, 48, 64});
    look.toolTip = "Show the panel or exit";
    look.menuPath = busMenu->path();
    item = std::make_unique<StatusNotifierItem>(*bus, std::move(look));

    item->onActivate = bringBack;
    item->onRegistration = [this](bool accepted) { registered(accepted); };

    // A watcher coming, going or restarting; then whether one is there now.
    const juce::String watcher = StatusNotifierItem::watcherName;
    watcherChanges = bus->watchNameOwner(watcher, [this](bool owned) { watcherPresent(owned); });
    watcherQuery = bus->callMethod(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
        [this](sd_bus_message* reply)
        {
            watcherPresent(!sd_bus_message_is_method_error(reply, nullptr));
            return 0;
        },
        "s", StatusNotifierItem::watcherName);

    if (watcherChanges == nullptr || watcherQuery == nullptr)
        closeBus();
}

void Tray::closeBus()
{
    stopTimer();
    watcherQuery.reset();
    watcherChanges.reset();
    item.reset();
    busMenu.reset();
    bus.reset();
}

void Tray::watcherPresent(bool present)
{
    watcherThere = present;
    stopTimer();
    refusals = 0;
    if (!present)
    {
        fallBack();
        return;
    }

    // The other icon goes first, so the two are never up together; should
    // the watcher refuse the item, it comes back.
    xembed.reset();
    item->registerWithWatcher();
}

void Tray::registered(bool accepted)
{
    if (accepted)
    {
        use(Kind::statusNotifierItem);
        return;
    }

    // A watcher that has only just taken its name may not serve its object
    // yet: ask again a little later, a few times, before doing without.
    if (watcherThere && ++refusals <= maxRefusals)
        startTimer(retryDelayMs);
    else
        fallBack();
}

#endif

void Tray::timerCallback()
{
    stopTimer();
#if JUCE_LINUX || JUCE_BSD
    if (watcherThere && item != nullptr)
        item->registerWithWatcher();
#endif
}
