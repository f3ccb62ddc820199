#pragma once

#include "shell/PanelRecall.h"
#include "shell/TrayArt.h"

#include <juce_gui_extra/juce_gui_extra.h>

// The status-bar icon. A plain left click drops down "Show" and "Exit"; on
// Windows, as its tray utilities do, a left click or a double-click shows
// the panel and a right click opens the menu, "Show" in bold as its default.
class TrayIcon : public juce::SystemTrayIconComponent
{
public:
    // "Show" brings back the window that holds the panel.
    explicit TrayIcon(juce::Component& panel);
    ~TrayIcon() override;

    // Whether the desktop has a status area to put the icon in. On X11 that
    // is a tray host owning the system-tray selection; without one the icon
    // would only be a stray window at the screen's corner.
    static bool desktopHasTray();

    // The kind of bar the tray draws its icons on, as far as the tray tells:
    // on X11 from the colours a tray host publishes for its icons, on
    // Windows from the taskbar's light or dark theme.
    static TrayArt::Bar barOfTray();

    // Hides the base's: on Linux the icon's window needs a style of its own.
    void setIconImage(const juce::Image& colourImage, const juce::Image& templateImage);

    void mouseDown(const juce::MouseEvent& event) override;
#if JUCE_WINDOWS
    // The click acts as its button is let go (TrayMenu_windows.cpp).
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
#endif
#if JUCE_LINUX || JUCE_BSD
    void paint(juce::Graphics& g) override;
#endif

    // Whether the tray is known to show the icon, or known not to; neither
    // while its host has yet to take it. onSightChanged follows them.
    bool isSeen() const;
    bool isOutOfSight() const;
    std::function<void()> onSightChanged;

    // The tray menu: "Show", which calls show, then "Exit".
    static juce::PopupMenu makeMenu(std::function<void()> show);

    class MacTrayIconMenu
    {
    public:
        explicit MacTrayIconMenu(TrayIcon* owner);

        juce::PopupMenu menu;
    };

    // The application's main menu, which the status item's drop-down needs
    // on macOS: it has no menus.
    class MacMenuBar : public juce::MenuBarModel
    {
    public:
        juce::StringArray getMenuBarNames() override { return {}; }
        juce::PopupMenu getMenuForIndex(int, const juce::String&) override { return {}; }
        void menuItemSelected(int, int) override {}
        void menuBarActivated(bool) override {}
    };

    MacTrayIconMenu trayMenu{this};
    std::unique_ptr<MacMenuBar> menuBar;

    // "Show": brings back a panel that was hidden or minimised.
    void showMainWindow();

private:
#if JUCE_WINDOWS
    // The button of the press on the icon that is yet to be let go.
    enum class Press
    {
        none,
        show,
        menu
    };
    Press pressed = Press::none;
    // Hears which button the tray reports before the framework does, which
    // passes on whatever other button the system believes held with it.
    void followTrayMessages();
    void openMenu();

    // Keeps the picture in step with the taskbar's light or dark theme. The
    // system announces a change to top-level windows only, so a hidden one
    // of its own hears it (TrayTheme_windows.cpp).
    class ThemeWatch : private juce::AsyncUpdater
    {
    public:
        explicit ThemeWatch(TrayIcon& icon);
        ~ThemeWatch() override;

    private:
        struct Native;
        void handleAsyncUpdate() override;

        TrayIcon& icon;
        void* window = nullptr;

        JUCE_DECLARE_NON_COPYABLE(ThemeWatch)
    };
    ThemeWatch themeWatch{*this};
#endif
#if JUCE_LINUX || JUCE_BSD
    // Dealings with the X11 tray host and window manager (TrayHost_linux.h).
    class X11Host;
    std::unique_ptr<X11Host> x11Host;
#endif

    // Not through the parent: on Linux setting the picture puts the icon on
    // the desktop, which takes it out of the panel.
    PanelRecall recall;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TrayIcon)
};
