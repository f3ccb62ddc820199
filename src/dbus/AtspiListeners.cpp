/*
 * Keeps the AT-SPI registry's listener list as normalised three-part kinds and answers whether any
 * entry covers a given event. Registrations are split and normalised once, on the way in. add,
 * remove and replace edit that list. wants and wantsAny then test an event against each entry
 * through covers.
 */
#include "dbus/AtspiListeners.h"

#include <algorithm>

namespace q5::dbus::atspi
{
namespace
{
// Dropping dashes and folding case makes "state-changed" and "StateChanged" both "statechanged".
juce::String normalised(const juce::String& name)
{
    return name.removeCharacters("-").toLowerCase();
}
} // namespace

// For example, "object:state-changed:focused" gives {"object", "statechanged", "focused"},
// "object:" or "object" gives {"object", "", ""}, and "" gives three empty parts.
EventListeners::Parts EventListeners::split(const juce::String& kind)
{
    const auto rest = kind.fromFirstOccurrenceOf(":", false, false);
    return {normalised(kind.upToFirstOccurrenceOf(":", false, false)),
            normalised(rest.upToFirstOccurrenceOf(":", false, false)),
            normalised(rest.fromFirstOccurrenceOf(":", false, false))};
}

bool EventListeners::covers(const Parts& kind, const Parts& event)
{
    // A kind ends at its first empty part, and everything under it matches.
    for (size_t i = 0; i < kind.size(); ++i)
    {
        // For example, the kind {"object", "statechanged", ""} covers the event {"object",
        // "statechanged", "checked"}, while a kind with all three parts set must equal the event
        // exactly.
        if (kind[i].isEmpty())
            return true;
        if (kind[i] != event[i])
            return false;
    }
    return true;
}

void EventListeners::replace(const std::vector<Registration>& registrations)
{
    // Clearing first makes the registry's list replace what was held rather than extend it.
    registered.clear();
    for (const auto& [listener, kind] : registrations)
        add(listener, kind);
}

void EventListeners::listenToEverything()
{
    // A single registration with an empty listener and an empty kind splits into three empty parts
    // and so covers every event.
    replace({{{}, {}}});
}

void EventListeners::add(const juce::String& listener, const juce::String& kind)
{
    registered.emplace_back(listener, split(kind));
}

void EventListeners::remove(const juce::String& listener, const juce::String& kind)
{
    // The removed kind is tested against each stored kind as if that kind were an event. Removing
    // "object:" therefore also drops the listener's "object:state-changed:focused".
    const auto removed = split(kind);
    registered.erase(std::remove_if(registered.begin(), registered.end(),
                                    [&](const auto& entry)
                                    { return entry.first == listener && covers(removed, entry.second); }),
                     registered.end());
}

bool EventListeners::wants(const char* category, const char* member, const char* detail) const
{
    const Parts event{normalised(category), normalised(member), normalised(detail)};
    return std::any_of(registered.begin(), registered.end(),
                       [&](const auto& entry) { return covers(entry.second, event); });
}

bool EventListeners::wantsAny(const char* category, const char* member) const
{
    const Parts event{normalised(category), normalised(member), {}};
    return std::any_of(registered.begin(), registered.end(),
                       [&](const auto& entry)
                       {
                           // Whatever detail the kind names, some event has it.
                           auto kind = entry.second;
                           // Without blanking the kind's detail, the event's empty detail would
                           // never equal a registered detail such as "checked".
                           kind[2] = {};
                           return covers(kind, event);
                       });
}
} // namespace q5::dbus::atspi
