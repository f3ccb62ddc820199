#pragma once

#include "dbus/BusConnection.h"

#include <juce_core/juce_core.h>

namespace q5::dbus
{
// What the desktop's StatusNotifierWatcher says, followed on the bus: whether
// one is there, whether a host (a tray that draws items) has registered with
// it, and which items it lists. Told afresh whenever the watcher comes, goes
// or announces a change of items or hosts; nothing is polled.
class StatusNotifierWatcherProxy
{
public:
    struct State
    {
        bool present = false;
        // Counts the programs that have owned the watcher's name: a new one
        // knows nothing of what was said to the one before.
        unsigned int owner = 0;
        bool hostRegistered = false;
        // As the watcher lists them: a bus name, optionally followed by the
        // item's object path (":1.42", ":1.42/StatusNotifierItem",
        // ":1.42@/StatusNotifierItem", "org.kde.StatusNotifierItem-12-1").
        juce::StringArray items;

        // Whether one of the items is served by the connection of that
        // unique name.
        bool lists(const juce::String& uniqueName) const;
    };

    explicit StatusNotifierWatcherProxy(BusConnection& connection);

    // False if the bus refused the subscriptions: nothing will be told.
    bool isFollowing() const { return ownerChanges != nullptr && announcements != nullptr; }

    const State& state() const { return current; }

    // After every reading of the watcher's state, changed or not.
    std::function<void(const State&)> onState;

    // Reads the watcher's state again, as after an announcement.
    void refresh();

private:
    void ownerChanged(bool owned);
    void readProperties();
    int propertiesRead(sd_bus_message* reply);

    BusConnection& bus;
    State current;
    unsigned int owners = 0;
    Slot ownerChanges;
    Slot announcements;
    Slot ownerQuery;
    Slot propertiesQuery;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StatusNotifierWatcherProxy)
};
} // namespace q5::dbus
