#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <utility>
#include <vector>

namespace q5::dbus::atspi
{
// What AT-SPI clients listen for, as the registry tells it: each listener
// (a bus name) registers event kinds written "category:member:detail", and a
// kind covers everything under it. "object:state-changed:focused" is one
// state, "object:state-changed" every state, "object:" every event of an
// object and "" everything. Names are compared as the registry compares
// them, without their dashes and case ("state-changed" is "StateChanged").
class EventListeners
{
public:
    using Registration = std::pair<juce::String, juce::String>; // listener, event kind

    // The registry's whole list, as GetRegisteredEvents returns it.
    void replace(const std::vector<Registration>& registrations);
    // Until the registry has told, or where it cannot tell: every kind.
    void listenToEverything();
    void add(const juce::String& listener, const juce::String& kind);
    // What the listener registered under kind goes, "" all of it, as the
    // registry itself removes it (also for a listener that left the bus).
    void remove(const juce::String& listener, const juce::String& kind);

    bool empty() const { return registered.empty(); }

    // Whether some listener wants the event, e.g. ("object", "state-changed",
    // "checked"), ("focus", "focus", "").
    bool wants(const char* category, const char* member, const char* detail) const;
    // Whether some listener wants some event of the member, whatever its detail.
    bool wantsAny(const char* category, const char* member) const;

private:
    using Parts = std::array<juce::String, 3>;
    static Parts split(const juce::String& kind);
    static bool covers(const Parts& kind, const Parts& event);

    std::vector<std::pair<juce::String, Parts>> registered;
};
} // namespace q5::dbus::atspi
