#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

// One panel per user session. Made at start, before the window: either this
// process becomes the session's panel, and onRequest is called (on the
// message thread) each time a later start asks it to show itself, or a panel
// runs already, has been asked to show itself, and this process should end.
// Nothing is left behind when a panel ends, however it ends: what marks the
// running panel goes with its process.
class SingleInstance
{
public:
    // What a later start hands over: the desktop's launch notice of it
    // (DESKTOP_STARTUP_ID on X11, XDG_ACTIVATION_TOKEN on Wayland), so the
    // panel that shows itself can end the launch and may take the focus.
    struct Request
    {
        juce::String startupId;
        juce::String activationToken;
    };

    explicit SingleInstance(std::function<void(const Request&)> onRequest);
    ~SingleInstance();

    // Another panel runs in this session and has taken the request.
    bool handedOver() const { return handed; }

    // The identity the panel goes by on the session bus and elsewhere.
    static constexpr const char* applicationId = "com.velmora.q5controlpanel";

    // The launch notice this process was started with, from its environment.
    static Request requestOfThisStart();

private:
    struct Native;
    std::unique_ptr<Native> native;
    bool handed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SingleInstance)
};
