#include "shell/TrayIcon.h"

#include "shell/TrayHost_linux.h"

juce::PopupMenu TrayIcon::makeMenu(std::function<void()> show)
{
    juce::PopupMenu menu;
    menu.addItem(TRANS("Show"), std::move(show));
    menu.addItem(TRANS("Exit"),
                 []
                 {
                     if (auto* app = juce::JUCEApplication::getInstance())
                         app->systemRequestedQuit();
                 });
    return menu;
}

TrayIcon::MacTrayIconMenu::MacTrayIconMenu(TrayIcon* owner)
{
    // A shown menu keeps a copy of its actions, which may outlive the icon.
    menu = makeMenu(
        [icon = juce::Component::SafePointer<TrayIcon>(owner)]
        {
            if (icon != nullptr)
                icon->showMainWindow();
        });
}

TrayIcon::TrayIcon(juce::Component& panelToShow) : recall(panelToShow)
{
#if JUCE_LINUX || JUCE_BSD
    x11Host = std::make_unique<X11Host>(*this);
    x11Host->onSightChanged = [this]
    {
        if (onSightChanged)
            onSightChanged();
    };
    // The window is made when the picture is set, from these.
    setOpaque(!X11Host::takesTransparentIcons());
    setSize(X11Host::iconSize, X11Host::iconSize);
#endif
}

TrayIcon::~TrayIcon()
{
#if JUCE_MAC
    // The framework's main-menu machinery must not keep a released model.
    if (menuBar != nullptr && juce::MenuBarModel::getMacMainMenu() == menuBar.get())
        juce::MenuBarModel::setMacMainMenu(nullptr);
#endif
    menuBar.reset();
}

bool TrayIcon::isSeen() const
{
#if JUCE_LINUX || JUCE_BSD
    return x11Host->sight() == X11Host::Sight::seen;
#else
    return true;
#endif
}

bool TrayIcon::isOutOfSight() const
{
#if JUCE_LINUX || JUCE_BSD
    return x11Host->sight() == X11Host::Sight::unseen;
#else
    return false;
#endif
}

#if !(JUCE_LINUX || JUCE_BSD)
bool TrayIcon::desktopHasTray()
{
    return true;
}
#endif

// Linux reads its tray host's colours (TrayHost_linux.cpp), Windows the
// taskbar's theme (TrayTheme_windows.cpp).
#if !(JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS)
TrayArt::Bar TrayIcon::barOfTray()
{
    return TrayArt::Bar::unknown;
}
#endif

void TrayIcon::setIconImage(const juce::Image& colourImage, const juce::Image& templateImage)
{
    // Being added to the panel took the icon off the desktop, and the
    // framework's icon needs a window of its own: on Windows the one that
    // the tray sends its clicks to.
#if JUCE_LINUX || JUCE_BSD
    // Kept from the window manager, which would otherwise frame the icon as a
    // window of its own whenever the framework maps it before the host has
    // embedded it.
    addToDesktop(juce::ComponentPeer::windowIsTemporary);
#elif JUCE_WINDOWS
    addToDesktop(0);
#endif
    juce::SystemTrayIconComponent::setIconImage(colourImage, templateImage);
#if JUCE_LINUX || JUCE_BSD
    x11Host->watchForEmbedding();
#elif JUCE_WINDOWS
    followTrayMessages();
#endif
}

#if JUCE_LINUX || JUCE_BSD
void TrayIcon::paint(juce::Graphics& g)
{
    // Without an alpha channel the picture needs a ground of its own; the
    // panel's body colour suits the dark status bars it is drawn for.
    if (isOpaque())
        g.fillAll(juce::Colour{0xFF1D1D1D});

    juce::SystemTrayIconComponent::paint(g);
    x11Host->keepSizeHint();
}
#endif

// Windows has a convention of its own (TrayMenu_windows.cpp).
#if !JUCE_WINDOWS
void TrayIcon::mouseDown(const juce::MouseEvent& event)
{
    // A plain left click opens the menu.
    if (event.mods.getRawFlags() != juce::ModifierKeys::leftButtonModifier)
        return;

#if JUCE_MAC
    if (menuBar == nullptr)
    {
        menuBar = std::make_unique<MacMenuBar>();
        juce::MenuBarModel::setMacMainMenu(menuBar.get(), nullptr, {});
    }
    showDropdownMenu(trayMenu.menu);
#else
    // No drop-down from the status item here: the same menu, at the icon.
    trayMenu.menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this));
#endif
}
#endif

void TrayIcon::showMainWindow()
{
    recall.bringBack();
}
