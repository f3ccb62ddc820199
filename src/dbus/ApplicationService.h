#pragma once

#include "dbus/BusConnection.h"

#include <juce_core/juce_core.h>

namespace q5::dbus
{
// The program as the session bus knows it: its application id as a
// well-known name, and org.freedesktop.Application on the object path made
// from that id. The name is the session's mark of the running program; the
// bus lets it go when the program's connection ends, crash or not.
class ApplicationService
{
public:
    // The desktop's launch notice of a start, as the interface carries it in
    // its platform data ("desktop-startup-id", "activation-token").
    struct Activation
    {
        juce::String startupId;
        juce::String activationToken;
    };

    enum class Claim
    {
        owned,  // the name is ours; the interface is served
        taken,  // another connection owns it
        failed, // the bus did not answer as it should
    };

    ApplicationService(BusConnection& connection, const juce::String& applicationId);
    ~ApplicationService();

    // Asks for the name, waiting for the bus's answer: it decides whether
    // this process shows a window at all.
    Claim claim();

    // Called on the message thread for every Activate (and Open) call.
    std::function<void(const Activation&)> onActivate;

    enum class Answer
    {
        activated, // the running program took the call
        gone,      // the name had no owner any more
        failed,    // no answer, or an error
    };

    // Asks the program that owns the name to activate, waiting at most
    // timeoutMs for its answer.
    static Answer activateRunning(BusConnection& connection, const juce::String& applicationId,
                                  const Activation& activation, int timeoutMs);

    static juce::String objectPathOf(const juce::String& applicationId);

    static constexpr const char* interfaceName = "org.freedesktop.Application";

private:
    static const sd_bus_vtable vtable[];
    static int activate(sd_bus_message* call, void* self, sd_bus_error* error);
    static int open(sd_bus_message* call, void* self, sd_bus_error* error);
    static int activateAction(sd_bus_message* call, void* self, sd_bus_error* error);
    static int readPlatformData(sd_bus_message* call, Activation& activation);
    int answer(sd_bus_message* call);

    BusConnection& bus;
    const juce::String name;
    const juce::String path;
    Slot object;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ApplicationService)
};
} // namespace q5::dbus
