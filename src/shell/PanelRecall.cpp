// The X11 headers come only with this switch, and only into this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "shell/PanelRecall.h"

#include "shell/AppVisibility.h"
#include "shell/X11Window_linux.h"

#if JUCE_LINUX || JUCE_BSD

// Asks the window manager to bring a window up, as a pager does on the
// user's behalf, stamped with the current server time so that it counts as
// the user's latest request. A plain map, which is how the framework
// un-minimises, is held back for seconds by a window manager preventing focus
// theft while another program has the focus.
// Should the window still be minimised a moment later, asks again every
// 300 ms for a second and a half: a window manager can drop a request that
// meets a state change of its own.
class PanelRecall::WindowActivation : private juce::Timer
{
public:
    WindowActivation() = default;

    ~WindowActivation() override
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        if (stampWindow != 0 && display != nullptr)
        {
            const juce::XWindowSystemUtilities::ScopedXLock xLock;
            juce::X11Symbols::getInstance()->xDestroyWindow(display, stampWindow);
        }
    }

    void activate(juce::ResizableWindow& window)
    {
        send(window);
        target = &window;
        ticks = 0;
        startTimer(checkIntervalMs);
    }

private:
    static constexpr int checkIntervalMs = 20;
    static constexpr int checksBetweenRequests = 15;
    static constexpr int checksBeforeGivingUp = 75;

    void timerCallback() override
    {
        // Watched closely, so the retries end the moment the window is up: a
        // retry that came after the user had minimised it again would undo that.
        if (target == nullptr || !target->isMinimised() || ++ticks > checksBeforeGivingUp)
        {
            stopTimer();
            return;
        }

        if (ticks % checksBetweenRequests == 0)
            send(*target);
    }

    void send(juce::Component& window)
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        const auto targetWindow = x11WindowOf(window);
        if (display == nullptr || targetWindow == 0)
            return;

        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        auto* x11 = juce::X11Symbols::getInstance();
        const auto root = x11->xRootWindow(display, x11->xDefaultScreen(display));

        // The server stamps its notice of a property change. A window of our
        // own, never mapped, whose notices nothing else reads.
        if (stampWindow == 0)
        {
            XSetWindowAttributes attributes{};
            attributes.event_mask = PropertyChangeMask;
            attributes.override_redirect = True;
            stampWindow = x11->xCreateWindow(display, root, -1, -1, 1, 1, 0, 0, InputOnly, nullptr,
                                             CWEventMask | CWOverrideRedirect, &attributes);
        }
        const auto stampAtom = juce::XWindowSystemUtilities::Atoms::getCreating(display, "Q5_SERVER_TIME");
        x11->xChangeProperty(display, stampWindow, stampAtom, stampAtom, 8, PropModeAppend, nullptr, 0);
        x11->xSync(display, False);

        ::Time now = CurrentTime;
        XEvent event;
        while (x11->xCheckTypedWindowEvent(display, stampWindow, PropertyNotify, &event))
            if (event.xproperty.atom == stampAtom)
                now = event.xproperty.time;

        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = targetWindow;
        request.xclient.message_type =
            juce::XWindowSystemUtilities::Atoms::getCreating(display, "_NET_ACTIVE_WINDOW");
        request.xclient.format = 32;
        request.xclient.data.l[0] = 2; // from a pager, on the user's behalf
        request.xclient.data.l[1] = static_cast<long>(now);

        x11->xSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        x11->xFlush(display);
    }

    ::Window stampWindow = 0;
    juce::Component::SafePointer<juce::ResizableWindow> target;
    int ticks = 0;
};

#endif

PanelRecall::PanelRecall(juce::Component& panelToShow) : panel(&panelToShow) {}

PanelRecall::~PanelRecall() = default;

void PanelRecall::bringBack()
{
    auto* window =
        panel != nullptr ? dynamic_cast<juce::ResizableWindow*>(panel->getParentComponent()) : nullptr;
    if (window == nullptr)
        return;

#if JUCE_LINUX || JUCE_BSD
    const bool wasMinimised = window->isMinimised();
#endif

    AppVisibility::showApplication(*window);
    window->setMinimised(false);

#if JUCE_LINUX || JUCE_BSD
    if (wasMinimised)
    {
        if (activation == nullptr)
            activation = std::make_unique<WindowActivation>();
        activation->activate(*window);
    }
#endif
}
