// The desktop's scale on X11: Xft.dpi from the X resources (as xrdb -merge
// leaves it) and Xft/DPI and Gdk/WindowScalingFactor from a settings manager,
// each followed while the program runs. A window keeps its logical size and
// its centre, and takes the scale in device pixels.

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "TestSupport.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{
// Also loads the X library's functions, on first use.
::Display* frameworkDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

// The first screen's X resources, put back as they were at the end: the
// tests share their X server.
class Resources
{
public:
    Resources()
    {
        frameworkDisplay();
        auto* x11 = juce::X11Symbols::getInstance();
        display = x11->xOpenDisplay(nullptr);
        root = x11->xRootWindow(display, 0);
        property = x11->xInternAtom(display, "RESOURCE_MANAGER", False);
        const juce::XWindowSystemUtilities::GetXProperty prop(display, root, property, 0, 1 << 20, false,
                                                              XA_STRING);
        if (prop.success && prop.data != nullptr)
            saved =
                juce::String(reinterpret_cast<const char*>(prop.data), static_cast<size_t>(prop.numItems));
    }

    ~Resources()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        if (saved.has_value())
            set(*saved);
        else
            x11->xDeleteProperty(display, root, property);
        x11->xSync(display, False);
        x11->xCloseDisplay(display);
    }

    void set(const juce::String& text)
    {
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xChangeProperty(display, root, property, XA_STRING, 8, PropModeReplace,
                             reinterpret_cast<const unsigned char*>(text.toRawUTF8()),
                             static_cast<int>(text.getNumBytesAsUTF8()));
        x11->xSync(display, False);
    }

private:
    ::Display* display = nullptr;
    ::Window root = 0;
    Atom property = 0;
    std::optional<juce::String> saved;
};

// An XSETTINGS manager of the test's own, on a connection of its own as a
// settings daemon is: it owns the selection, publishes integer settings and
// announces itself on the root as the XSETTINGS protocol asks.
class StandInSettingsManager
{
public:
    StandInSettingsManager()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        display = x11->xOpenDisplay(nullptr);
        const auto root = x11->xRootWindow(display, 0);
        window =
            x11->xCreateWindow(display, root, 0, 0, 1, 1, 0, CopyFromParent, InputOnly, nullptr, 0, nullptr);
        settingsAtom = x11->xInternAtom(display, "_XSETTINGS_SETTINGS", False);
        const auto selection = x11->xInternAtom(display, "_XSETTINGS_S0", False);
        x11->xSetSelectionOwner(display, selection, window, CurrentTime);

        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = root;
        event.xclient.message_type = x11->xInternAtom(display, "MANAGER", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = static_cast<long>(selection);
        event.xclient.data.l[2] = static_cast<long>(window);
        x11->xSendEvent(display, root, False, StructureNotifyMask, &event);
        x11->xSync(display, False);
    }

    ~StandInSettingsManager()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xDestroyWindow(display, window);
        x11->xCloseDisplay(display);
    }

    // Every setting gets a new serial, so readers take them all again.
    void publish(const std::vector<std::pair<std::string, int>>& settings)
    {
        ++serial;
        std::vector<unsigned char> bytes;
        const auto card16 = [&](unsigned v) { bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)}); };
        const auto card32 = [&](unsigned v) { card16(v & 0xffff), card16(v >> 16); };
        bytes.insert(bytes.end(), {LSBFirst, 0, 0, 0});
        card32(static_cast<unsigned>(serial));
        card32(static_cast<unsigned>(settings.size()));
        for (const auto& [name, value] : settings)
        {
            bytes.insert(bytes.end(), {0 /* integer */, 0});
            card16(static_cast<unsigned>(name.size()));
            bytes.insert(bytes.end(), name.begin(), name.end());
            bytes.resize((bytes.size() + 3) & ~size_t(3), 0);
            card32(static_cast<unsigned>(serial));
            card32(static_cast<unsigned>(value));
        }
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xChangeProperty(display, window, settingsAtom, settingsAtom, 8, PropModeReplace, bytes.data(),
                             static_cast<int>(bytes.size()));
        x11->xSync(display, False);
    }

private:
    ::Display* display = nullptr;
    ::Window window = 0;
    Atom settingsAtom = 0;
    int serial = 0;
};

double desktopScale()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display != nullptr ? display->scale : 0.0;
}

struct Panel final : juce::Component
{
    Panel()
    {
        centreWithSize(580, 300);
        addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible(true);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }

    // The X window's place and size in device pixels.
    juce::Rectangle<int> deviceBounds() const
    {
        auto* x11 = juce::X11Symbols::getInstance();
        const auto window = reinterpret_cast<::Window>(getWindowHandle());
        ::Window root = 0, child = 0;
        int x = 0, y = 0, rootX = 0, rootY = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        x11->xGetGeometry(frameworkDisplay(), window, &root, &x, &y, &width, &height, &border, &depth);
        x11->xTranslateCoordinates(frameworkDisplay(), window, root, 0, 0, &rootX, &rootY, &child);
        return {rootX, rootY, static_cast<int>(width), static_cast<int>(height)};
    }
};

// The desktop scale reaches the display and then the window: 580 by 300
// logical pixels, the scale's multiple in device pixels, its centre where
// it was before the change.
void expectScale(Panel& panel, double scale, juce::Point<int> centre, const juce::String& what)
{
    ASSERT_TRUE(testsupport::runUntil([&] { return juce::approximatelyEqual(desktopScale(), scale); }))
        << what << ": the display's scale is " << desktopScale() << ", not " << scale;
    const juce::Rectangle<int> expected(juce::roundToInt(580 * scale), juce::roundToInt(300 * scale));
    EXPECT_TRUE(testsupport::runUntil([&] { return panel.deviceBounds().getWidth() == expected.getWidth(); }))
        << what;
    // Within a logical pixel: the window's place is counted in them.
    const auto near = [&] { return panel.deviceBounds().getCentre().getDistanceFrom(centre) <= 2; };
    testsupport::runUntil(near, 1000);
    const auto device = panel.deviceBounds();
    EXPECT_EQ(device.getWidth(), expected.getWidth()) << what;
    EXPECT_EQ(device.getHeight(), expected.getHeight()) << what;
    EXPECT_LE(device.getCentre().getDistanceFrom(centre), 2)
        << what << ": centre " << device.getCentre().toString();
    EXPECT_EQ(panel.getWidth(), 580) << what;
    EXPECT_EQ(panel.getHeight(), 300) << what;
    EXPECT_DOUBLE_EQ(panel.getPeer()->getPlatformScaleFactor(), scale) << what;
}
} // namespace

TEST(DesktopScale, XftDpiInTheResourcesIsFollowedWhileRunning)
{
    Resources resources;
    resources.set("Xcursor.size:\t24\n");
    Panel panel;
    ASSERT_TRUE(testsupport::runUntil([&] { return panel.isShowing(); }));
    // Without Xft.dpi: the virtual screen's own density gives 1.
    const juce::Point<int> centre(640, 400);
    expectScale(panel, 1.0, centre, "no Xft.dpi");

    const std::pair<const char*, double> cases[] = {
        {"Xft.dpi:\t192\n", 2.0},
        {"Xcursor.size:\t24\nXft.dpi:\t120\nXft.antialias:\t1\n", 1.25},
        {"Xft.dpi: 144\n", 1.5},
        {"Xft.dpi:\t168\n", 1.75},
        {"Xft.dpi:\t96\n", 1.0},
        // What Xft itself matches, wildcards too.
        {"*dpi:\t192\n", 2.0},
        // Between quarters: the nearest.
        {"Xft.dpi:\t110\n", 1.25},
        {"Xft.dpi:\t100\n", 1.0},
        {"Xcursor.size:\t24\n", 1.0},
    };
    for (const auto& [text, scale] : cases)
    {
        const auto before = panel.deviceBounds().getCentre();
        resources.set(text);
        expectScale(panel, scale, before, juce::String(text).trim());
    }
}

TEST(DesktopScale, ASettingsManagersDpiComesBeforeTheResources)
{
    Resources resources;
    resources.set("Xft.dpi:\t120\n");
    Panel panel;
    ASSERT_TRUE(testsupport::runUntil([&] { return panel.isShowing(); }));
    const juce::Point<int> centre(640, 400);
    expectScale(panel, 1.25, centre, "resources alone");

    // Started after the program, as a login item can be.
    auto manager = std::make_unique<StandInSettingsManager>();
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, int>> settings;
        double scale;
    };
    const Case cases[] = {
        {"Xft/DPI 192", {{"Xft/DPI", 192 * 1024}}, 2.0},
        {"Xft/DPI 144", {{"Xft/DPI", 144 * 1024}}, 1.5},
        // GNOME's daemon at scale 2: the DPI already carries the factor.
        {"GNOME at 2",
         {{"Gdk/WindowScalingFactor", 2}, {"Gdk/UnscaledDPI", 96 * 1024}, {"Xft/DPI", 192 * 1024}},
         2.0},
        {"factor 2, DPI 96", {{"Gdk/WindowScalingFactor", 2}, {"Xft/DPI", 96 * 1024}}, 2.0},
        {"factor 1, DPI 96", {{"Gdk/WindowScalingFactor", 1}, {"Xft/DPI", 96 * 1024}}, 1.0},
        // Xft/DPI -1 is "not set": the resources say.
        {"Xft/DPI unset", {{"Xft/DPI", -1}}, 1.25},
    };
    for (const auto& c : cases)
    {
        const auto before = panel.deviceBounds().getCentre();
        manager->publish(c.settings);
        expectScale(panel, c.scale, before, c.what);
    }

    auto before = panel.deviceBounds().getCentre();
    manager->publish({{"Xft/DPI", 192 * 1024}});
    expectScale(panel, 2.0, before, "before the manager ends");
    before = panel.deviceBounds().getCentre();
    manager.reset();
    expectScale(panel, 1.25, before, "manager gone: the resources again");
}
