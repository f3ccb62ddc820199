// What the panel's window tells the window manager about itself: a size that
// cannot change, kept through every move, so tiling window managers float it;
// a window type every window manager knows; the program's icon; and, at its
// first paint, the place the program asked for, not one the window system
// reported meanwhile.

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "TestSupport.h"

#include "shell/X11Window_linux.h"

#include "shell/MainWindow.h"
#include "testing/VirtualMidiBus.h"

#include <functional>
#include <vector>

namespace
{

// WM_NORMAL_HINTS as stored: flags, x, y, width, height, minimum width and
// height, maximum width and height, and more the window manager may use.
XSizeHints sizeHintsOf(juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    juce::X11Symbols::getInstance()->xSync(display, False);
    const juce::XWindowSystemUtilities::GetXProperty stored(display, x11WindowOf(window), XA_WM_NORMAL_HINTS,
                                                            0, 18, false, XA_WM_SIZE_HINTS);
    XSizeHints hints{};
    if (stored.success && stored.actualFormat == 32 && stored.numItems >= 9)
    {
        const auto* fields = reinterpret_cast<const long*>(stored.data);
        hints.flags = fields[0];
        hints.x = static_cast<int>(fields[1]);
        hints.y = static_cast<int>(fields[2]);
        hints.min_width = static_cast<int>(fields[5]);
        hints.min_height = static_cast<int>(fields[6]);
        hints.max_width = static_cast<int>(fields[7]);
        hints.max_height = static_cast<int>(fields[8]);
    }
    return hints;
}

std::vector<juce::String> windowTypesOf(juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto property = juce::XWindowSystemUtilities::Atoms::getCreating(display, "_NET_WM_WINDOW_TYPE");
    const juce::XWindowSystemUtilities::GetXProperty types(display, x11WindowOf(window), property, 0, 16,
                                                           false, XA_ATOM);

    std::vector<juce::String> names;
    if (types.success && types.actualFormat == 32)
        for (unsigned long i = 0; i < types.numItems; ++i)
            names.push_back(juce::XWindowSystemUtilities::Atoms::getName(
                display, reinterpret_cast<const Atom*>(types.data)[i]));
    return names;
}

struct PanelWindow : ::testing::Test
{
    void SetUp() override
    {
        // The desktop-specific type the framework gives borderless windows
        // exists only once some program has named it; a desktop's own
        // programs do at once.
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        juce::XWindowSystemUtilities::Atoms::getCreating(display, "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE");
        window = std::make_unique<NewProjectApplication::MainWindow>("hints", bus);
    }

    VirtualMidiBus bus;
    std::unique_ptr<NewProjectApplication::MainWindow> window;
};
} // namespace

TEST_F(PanelWindow, SaysItsSizeIsFixedAndKeepsSayingItAfterMoves)
{
    const auto width = window->getWidth();
    const auto height = window->getHeight();

    // Placed at start, then moved as the drag moves it.
    for (const auto position : {juce::Point<int>(), juce::Point<int>(100, 120), juce::Point<int>(37, 250)})
    {
        if (!position.isOrigin())
            window->setTopLeftPosition(position);
        SCOPED_TRACE(window->getPosition().toString().toStdString());

        const auto hints = sizeHintsOf(*window);
        ASSERT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
        EXPECT_EQ(hints.min_width, width);
        EXPECT_EQ(hints.max_width, width);
        EXPECT_EQ(hints.min_height, height);
        EXPECT_EQ(hints.max_height, height);
        // The position and size are still there for the window manager's placement.
        ASSERT_NE(hints.flags & USPosition, 0);
        EXPECT_EQ(juce::Point<int>(hints.x, hints.y), window->getPosition());
    }
}

TEST_F(PanelWindow, NamesAStandardTypeAfterTheDesktopSpecificOne)
{
    const auto types = windowTypesOf(*window);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0], "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE");
    EXPECT_EQ(types[1], "_NET_WM_WINDOW_TYPE_NORMAL");
}

namespace
{
// _NET_WM_ICON as stored: each image's width, height and pixels, one after
// the other. Read as format 32 data, which Xlib hands over as longs.
std::vector<unsigned long> iconPropertyOf(juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    juce::X11Symbols::getInstance()->xSync(display, False);
    const auto property = juce::XWindowSystemUtilities::Atoms::getCreating(display, "_NET_WM_ICON");
    const juce::XWindowSystemUtilities::GetXProperty icon(display, x11WindowOf(window), property, 0, 1 << 20,
                                                          false, XA_CARDINAL);
    if (!icon.success || icon.actualFormat != 32)
        return {};
    const auto* values = reinterpret_cast<const unsigned long*>(icon.data);
    return {values, values + icon.numItems};
}

std::vector<unsigned long> iconSizesIn(const std::vector<unsigned long>& property)
{
    std::vector<unsigned long> sizes;
    for (size_t i = 0; i + 2 <= property.size() && property[i] * property[i + 1] > 0;
         i += 2 + property[i] * property[i + 1])
        sizes.push_back(property[i]);
    return sizes;
}
} // namespace

// The framework makes a new native window when some window settings change;
// each one carries the program's icon.
TEST_F(PanelWindow, CarriesTheProgramsIconOnEveryNativeWindow)
{
    const auto first = x11WindowOf(*window);
    const auto icon = iconPropertyOf(*window);
    ASSERT_EQ(iconSizesIn(icon), (std::vector<unsigned long>{16, 32, 48, 64}));

    // A shadow is a style of its own: the framework replaces the X window.
    window->setDropShadowEnabled(true);
    ASSERT_NE(x11WindowOf(*window), first);
    EXPECT_EQ(iconPropertyOf(*window), icon);
}

namespace
{
// Where the server has the window on the screen.
juce::Point<int> serverPlaceOf(::Window window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    ::Window child = 0;
    int x = 0, y = 0;
    x11->xTranslateCoordinates(display, window, x11->xRootWindow(display, x11->xDefaultScreen(display)), 0, 0,
                               &x, &y, &child);
    return {x, y};
}

// Whether the server shows the window.
bool serverShows(::Window window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    XWindowAttributes attributes{};
    return juce::X11Symbols::getInstance()->xGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// Waits for the server, without handing the framework any of its events.
bool serverHolds(const std::function<bool()>& condition)
{
    for (int i = 0; i < 300 && !condition(); ++i)
        juce::Thread::sleep(10);
    return condition();
}

struct PaintedWindow final : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        painted = true;
        g.fillAll(juce::Colours::darkgrey);
    }
    bool painted = false;
};
} // namespace

// KWin puts a new window into a frame of its own at the screen's corner and
// moves the frame into place a moment later. The framework reads the window's
// place at every configure event, and sends a place again at its first paint:
// when that was the corner read in between, it asked for the corner, and the
// panel opened there. Here the window manager is asked to hold the window at
// the corner before the framework has handled any of its events.
TEST(WindowPlace, FirstPaintAsksForThePlaceTheProgramAskedFor)
{
    PaintedWindow window;
    window.setOpaque(false);
    window.setSize(580, 300);
    window.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    const juce::Point<int> asked(300, 200);
    window.setTopLeftPosition(asked);
    const auto windowH = x11WindowOf(window);

    // Mapped, nothing painted yet: the component itself is not shown, and
    // the exposure that asks for the first paint is not handled yet.
    window.getPeer()->setVisible(true);
    ASSERT_TRUE(serverHolds([&] { return serverShows(windowH); }));
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        juce::X11Symbols::getInstance()->xMoveResizeWindow(display, windowH, 0, 0, 580, 300);
    }
    ASSERT_TRUE(serverHolds([&] { return serverPlaceOf(windowH).isOrigin(); }))
        << "at " << serverPlaceOf(windowH).toString();

    // Its events now, the exposure among them, and so the first paint.
    ASSERT_FALSE(window.painted);
    ASSERT_TRUE(testsupport::runUntil([&] { return window.painted; }));
    const auto hints = sizeHintsOf(window);
    ASSERT_NE(hints.flags & USPosition, 0);
    EXPECT_EQ(juce::Point<int>(hints.x, hints.y), asked) << "the hints ask for " << hints.x << "," << hints.y;
    EXPECT_TRUE(testsupport::runUntil([&] { return serverPlaceOf(windowH) == asked; }))
        << "on screen at " << serverPlaceOf(windowH).toString();
}
