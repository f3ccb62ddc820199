// The XEmbed icon and its host: its picture follows the colours a tray host
// publishes for its icons (a light foreground means a dark bar), and the
// panel counts on it only once the host has taken it. The host here is the
// test's own, as hosts do it.

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "TestSupport.h"

#include "shell/AppVisibility.h"
#include "shell/Tray.h"
#include "shell/TrayIcon.h"

#include <cstdlib>

#include <optional>
#include <vector>

namespace
{
// A tray host of the test's own, on a connection of its own as a host is:
// it owns the system-tray selection, may publish the colours of its icons,
// and may take (embed) the icons that ask to dock, once served.
class StandInTrayHost
{
public:
    // colours: 16-bit foreground red, green, blue, then the error, warning
    // and success colours; none are published without them.
    explicit StandInTrayHost(std::optional<std::vector<long>> colours, bool docks = false) : takesIcons(docks)
    {
        auto* x11 = juce::X11Symbols::getInstance();
        display = x11->xOpenDisplay(nullptr);
        const auto root = x11->xRootWindow(display, x11->xDefaultScreen(display));
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        window = x11->xCreateWindow(display, root, 0, 0, 200, 30, 0, CopyFromParent, InputOutput, nullptr,
                                    CWOverrideRedirect, &attributes);
        x11->xMapWindow(display, window);
        if (colours)
        {
            const auto property = x11->xInternAtom(display, "_NET_SYSTEM_TRAY_COLORS", False);
            x11->xChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                                 reinterpret_cast<const unsigned char*>(colours->data()),
                                 static_cast<int>(colours->size()));
        }
        const auto screen = x11->xScreenNumberOfScreen(x11->xDefaultScreenOfDisplay(display));
        const auto selection =
            x11->xInternAtom(display, ("_NET_SYSTEM_TRAY_S" + juce::String(screen)).toRawUTF8(), False);
        x11->xSetSelectionOwner(display, selection, window, CurrentTime);
        x11->xSync(display, False);
    }

    ~StandInTrayHost() { juce::X11Symbols::getInstance()->xCloseDisplay(display); }

    // Takes the icons that asked to dock since the last time.
    void serve()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        const auto opcode = x11->xInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
        while (x11->xPending(display) > 0)
        {
            XEvent event;
            x11->xNextEvent(display, &event);
            constexpr long requestDock = 0;
            if (takesIcons && event.type == ClientMessage && event.xclient.message_type == opcode &&
                event.xclient.data.l[1] == requestDock)
            {
                const auto icon = static_cast<::Window>(event.xclient.data.l[2]);
                x11->xReparentWindow(display, icon, window, 4, 4);
                x11->xMapWindow(display, icon);
            }
        }
        x11->xFlush(display);
    }

private:
    ::Display* display = nullptr;
    ::Window window = 0;
    bool takesIcons;
};

std::vector<long> withForeground(long red, long green, long blue)
{
    return {red, green, blue, 0xcccc, 0, 0, 0xf5f5, 0x7979, 0, 0x4e4e, 0x9a9a, 0x0606};
}
} // namespace

TEST(TrayHost, TheForegroundTellsTheBar)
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

TEST(TrayHost, TheIconCountsOnceTakenAndAHostThatNeverTakesItLeavesNoTray)
{
    if (TrayIcon::desktopHasTray())
        GTEST_SKIP() << "this display has a tray host of its own";
    // No session bus: the XEmbed icon is the tray.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/q5-test-bus", 1);

    juce::Component panel;
    juce::DocumentWindow window("Q5 tray host test", juce::Colours::black, 0, true);
    window.setContentNonOwned(&panel, false);
    window.setSize(200, 100);
    window.setVisible(true);

    for (const bool docks : {true, false})
    {
        StandInTrayHost host(std::nullopt, docks);
        Tray tray(panel);
        ASSERT_EQ(tray.kind(), Tray::Kind::xembed);
        // Not counted on until the host has taken it: close would strand
        // the panel meanwhile.
        EXPECT_FALSE(tray.hasIcon());

        if (docks)
        {
            EXPECT_TRUE(testsupport::runUntil(
                [&]
                {
                    host.serve();
                    return tray.hasIcon();
                }));
            AppVisibility::hideApplication(window);
            testsupport::runFor(300);
            EXPECT_TRUE(AppVisibility::isApplicationHidden()) << "the icon can bring the panel back";
            AppVisibility::showApplication(window);
            continue;
        }

        // A host that keeps the icon to itself: the panel hidden meanwhile
        // comes back once the watch for the embedding is over.
        AppVisibility::hideApplication(window);
        EXPECT_TRUE(testsupport::runUntil(
            [&]
            {
                host.serve();
                return !AppVisibility::isApplicationHidden();
            },
            8000));
        EXPECT_FALSE(tray.hasIcon());
    }
}
