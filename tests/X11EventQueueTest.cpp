// Events that Xlib has read off the display connection during a round trip
// wait in its own queue, where poll() cannot see them. The message loop must
// still hand them to the window at once, whether it was asked to dispatch
// what is ready or to sleep until something is.

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "TestSupport.h"

#include "shell/X11Window_linux.h"

#include <poll.h>
#include <thread>
#include <vector>

namespace juce
{
// The message loop's own step: dispatches what is ready, or sleeps until
// something is when told not to return empty-handed.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
struct QueueWindow final : juce::DocumentWindow
{
    QueueWindow() : DocumentWindow("queue", juce::Colours::darkgrey, 0, true)
    {
        setUsingNativeTitleBar(true);
        button.onClick = [this] { ++clicks; };
        button.setSize(200, 100);
        setContentNonOwned(&button, true);
        setTopLeftPosition(40, 40);
        setVisible(true);
    }

    void closeButtonPressed() override { ++closeRequests; }

    juce::TextButton button{"click"};
    int clicks = 0;
    int closeRequests = 0;
};

// Sends the window events as the server would deliver them, then makes a round
// trip: the events come back before its reply, so Xlib has read them off the
// socket by the time XSync returns.
void deliverAndRoundTrip(juce::Component& window, const std::vector<XEvent>& events)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const auto handle = x11WindowOf(window);

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    for (auto event : events)
    {
        event.xany.window = handle;
        x11->xSendEvent(display, handle, False, NoEventMask, &event);
    }
    x11->xSync(display, False);
    ASSERT_GT(x11->xEventsQueued(display, QueuedAlready), 0);
}

XEvent closeRequest()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.format = 32;
    event.xclient.message_type = juce::XWindowSystemUtilities::Atoms::getCreating(display, "WM_PROTOCOLS");
    event.xclient.data.l[0] =
        static_cast<long>(juce::XWindowSystemUtilities::Atoms::getCreating(display, "WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    return event;
}

XEvent button(int type, unsigned int state)
{
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.button = Button1;
    event.xbutton.state = state;
    event.xbutton.x = 100;
    event.xbutton.y = 50;
    event.xbutton.same_screen = True;
    return event;
}
} // namespace

TEST(X11EventQueue, EventsReadDuringARoundTripAreHandledWithoutFurtherTraffic)
{
    QueueWindow window;
    ASSERT_TRUE(testsupport::runUntil([&] { return window.isShowing() && window.getPeer() != nullptr; }));
    // Idle: nothing more of the window's own comes over the socket.
    testsupport::runFor(500);

    struct Case
    {
        const char* what;
        std::vector<XEvent> events;
        std::function<int()> count;
    };
    const Case cases[] = {
        {"close request", {closeRequest()}, [&] { return window.closeRequests; }},
        {"click",
         {button(ButtonPress, 0), button(ButtonRelease, Button1Mask)},
         [&] { return window.clicks; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);

        // Dispatching what is ready.
        auto before = c.count();
        deliverAndRoundTrip(window, c.events);
        testsupport::runFor(300);
        EXPECT_EQ(c.count(), before + 1);

        // Sleeping until something is ready: a message posted later wakes the
        // loop in any case, so the event must be handled before it.
        before = c.count();
        deliverAndRoundTrip(window, c.events);
        std::atomic<bool> wokenByMessage{false};
        std::thread waker(
            [&]
            {
                juce::Thread::sleep(1500);
                juce::MessageManager::callAsync([&] { wokenByMessage = true; });
            });
        while (c.count() == before && !wokenByMessage)
            juce::dispatchNextMessageOnSystemQueue(false);
        EXPECT_EQ(c.count(), before + 1);
        EXPECT_FALSE(wokenByMessage.load()) << "handled only when other input woke the loop";
        waker.join();
        testsupport::runUntil([&] { return wokenByMessage.load(); });
    }
}

// A window manager's resize that a paint's check for its completion read off
// the socket: the window is painted at its new size, all of it.
TEST(X11EventQueue, AResizeFromOutsideReadDuringAPaintIsPaintedInFull)
{
    struct Filled final : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::orange); }
    } window;
    window.setBounds(60, 60, 200, 100);
    // Resizable: a window of fixed size tells the window manager so.
    window.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowIsResizable);
    window.setVisible(true);
    ASSERT_TRUE(testsupport::runUntil([&] { return window.isShowing(); }));
    testsupport::runFor(500);

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const auto handle = x11WindowOf(window);
    constexpr int width = 400, height = 300;
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        x11->xResizeWindow(display, handle, width, height);
        x11->xFlush(display);

        // The window manager answers in its own time. Its notices are read
        // off the socket as processPendingPaintsForWindow reads them, without
        // being dispatched, until none has come for a while.
        pollfd socket{x11->xConnectionNumber(display), POLLIN, 0};
        while (poll(&socket, 1, 300) > 0)
        {
            XEvent ignored;
            x11->xCheckTypedWindowEvent(display, handle, LASTEvent, &ignored);
        }
        ASSERT_GT(x11->xEventsQueued(display, QueuedAlready), 0);
    }

    EXPECT_TRUE(
        testsupport::runUntil([&] { return window.getWidth() == width && window.getHeight() == height; }));
    testsupport::runFor(300);

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* image = x11->xGetImage(display, handle, 0, 0, width, height, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const auto orange = juce::Colours::orange.getARGB() & 0xffffff;
    int wrong = 0;
    for (int y = 0; y < height; y += 10)
        for (int x = 0; x < width; x += 10)
            if ((image->f.get_pixel(image, x, y) & 0xffffff) != orange)
                ++wrong;
    image->f.destroy_image(image);
    EXPECT_EQ(wrong, 0) << "of " << (width / 10) * (height / 10) << " pixels sampled";
}
