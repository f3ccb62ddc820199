// The XEmbed icon's picture follows the colours a tray host publishes for
// its icons: a light foreground means a dark bar. The host here is a window
// of the test's own that owns the system-tray selection, as hosts do.

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "TestSupport.h"

#include "shell/TrayIcon.h"

#include <optional>
#include <vector>

namespace
{
class StandInTrayHost
{
public:
    // Publishes the colours (16-bit foreground red, green, blue, then the
    // error, warning and success colours) unless none are given.
    explicit StandInTrayHost(std::optional<std::vector<long>> colours)
    {
        auto* x11 = juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        const auto root = x11->xRootWindow(display, x11->xDefaultScreen(display));
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        window = x11->xCreateWindow(display, root, -1, -1, 1, 1, 0, 0, InputOnly, nullptr, CWOverrideRedirect,
                                    &attributes);
        if (colours)
        {
            const auto property =
                juce::XWindowSystemUtilities::Atoms::getCreating(display, "_NET_SYSTEM_TRAY_COLORS");
            x11->xChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                                 reinterpret_cast<const unsigned char*>(colours->data()),
                                 static_cast<int>(colours->size()));
        }
        const auto screen = x11->xScreenNumberOfScreen(x11->xDefaultScreenOfDisplay(display));
        const auto selection = juce::XWindowSystemUtilities::Atoms::getCreating(
            display, ("_NET_SYSTEM_TRAY_S" + juce::String(screen)).toRawUTF8());
        x11->xSetSelectionOwner(display, selection, window, CurrentTime);
        x11->xSync(display, False);
    }

    ~StandInTrayHost()
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        juce::X11Symbols::getInstance()->xDestroyWindow(display, window);
        juce::X11Symbols::getInstance()->xSync(display, False);
    }

private:
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    ::Window window = 0;
};

std::vector<long> withForeground(long red, long green, long blue)
{
    return {red, green, blue, 0xcccc, 0, 0, 0xf5f5, 0x7979, 0, 0x4e4e, 0x9a9a, 0x0606};
}
} // namespace

TEST(TrayColours, TheForegroundTellsTheBar)
{
    if (TrayIcon::desktopHasTray())
        GTEST_SKIP() << "this display has a tray host of its own";

    struct Case
    {
        const char* what;
        std::optional<std::vector<long>> colours;
        TrayArt::Bar bar;
    };
    const Case cases[] = {
        {"white foreground", withForeground(0xffff, 0xffff, 0xffff), TrayArt::Bar::dark},
        {"light grey foreground", withForeground(0xdfdf, 0xdfdf, 0xdfdf), TrayArt::Bar::dark},
        {"black foreground", withForeground(0, 0, 0), TrayArt::Bar::light},
        {"dark grey foreground", withForeground(0x2e2e, 0x3434, 0x3636), TrayArt::Bar::light},
        {"no colours published", std::nullopt, TrayArt::Bar::unknown},
        {"too few values", std::vector<long>{0xffff, 0xffff}, TrayArt::Bar::unknown},
    };
    for (const auto& c : cases)
    {
        const StandInTrayHost host(c.colours);
        ASSERT_TRUE(TrayIcon::desktopHasTray()) << c.what;
        EXPECT_EQ(TrayIcon::barOfTray(), c.bar) << c.what;
    }
    EXPECT_FALSE(TrayIcon::desktopHasTray());
    EXPECT_EQ(TrayIcon::barOfTray(), TrayArt::Bar::unknown);
}
