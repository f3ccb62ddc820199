/*
 * Follows the desktop's StatusNotifierWatcher through three subscriptions made at construction:
 * changes of its name's owner, its signals, and a one-off GetNameOwner query for whether it is
 * there already. Each of these routes through ownerChanged or readProperties. An owned name leads
 * to a GetAll reading of the watcher's properties, whose answer replaces the current State. A lost
 * name resets the State but keeps the owner count. Either way onState hears the result.
 */
#include "dbus/StatusNotifierWatcherProxy.h"

#include <algorithm>

namespace q5::dbus
{
namespace
{
constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* watcherPath = "/StatusNotifierWatcher";

// Appends each string of an "as" array to items and returns a negative error code on a malformed
// message, leaving any strings read before it in place; the caller clears them on failure.
int readItems(sd_bus_message* m, juce::StringArray& items)
{
    auto r = sd_bus_message_enter_container(m, 'a', "s");
    if (r < 0)
        return r;
    const char* item = nullptr;
    while ((r = sd_bus_message_read(m, "s", &item)) > 0)
        items.add(juce::String::fromUTF8(item));
    if (r < 0)
        return r;
    return sd_bus_message_exit_container(m);
}
} // namespace

bool StatusNotifierWatcherProxy::State::lists(const juce::String& uniqueName) const
{
    return uniqueName.isNotEmpty() &&
           std::any_of(items.begin(), items.end(),
                       [&](const juce::String& item)
                       {
                           // Unique names hold neither character.
                           const auto end = item.indexOfAnyOf("/@");
                           // For ":1.42@/StatusNotifierItem", indexOfAnyOf gives 5, so ":1.42" is
                           // compared; ":1.42" alone has no such character and is compared whole.
                           return (end < 0 ? item : item.substring(0, end)) == uniqueName;
                       });
}

StatusNotifierWatcherProxy::StatusNotifierWatcherProxy(BusConnection& connection) : bus(connection)
{
    ownerChanges = bus.watchNameOwner(watcherName, [this](bool owned) { ownerChanged(owned); });
    // Not by sender: signals carry the watcher's unique name, which sd-bus
    // cannot match against a well-known one. Anyone else's announcement only
    // costs a reading.
    announcements = bus.matchSignals(juce::String("type='signal',path='") + watcherPath + "',interface='" +
                                         watcherName + "'",
                                     [this](sd_bus_message*)
                                     {
                                         if (current.present)
                                             readProperties();
                                         return 0;
                                     });
    ownerQuery = bus.callMethod(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
        [this](sd_bus_message* reply)
        {
            // GetNameOwner answers with an error when no one owns the name, so an error reply
            // means no watcher.
            ownerChanged(!sd_bus_message_is_method_error(reply, nullptr));
            return 0;
        },
        "s", watcherName);
}

void StatusNotifierWatcherProxy::refresh()
{
    if (current.present)
        readProperties();
    else if (onState)
        onState(current);
}

void StatusNotifierWatcherProxy::ownerChanged(bool owned)
{
    // Any answer to the initial owner query still pending is dropped here, so it cannot report
    // after a change already seen.
    ownerQuery.reset();
    if (owned)
    {
        current.present = true;
        // Every new ownership gets the next count, e.g. a watcher restarted after the first goes
        // from owner 1 to 2.
        current.owner = ++owners;
        readProperties();
        return;
    }
    // A reading still on its way belongs to the watcher that left and must not bring its items
    // back.
    propertiesQuery.reset();
    current = {};
    current.owner = owners;
    if (onState)
        onState(current);
}

void StatusNotifierWatcherProxy::readProperties()
{
    // A reading still on its way is overtaken by this one.
    propertiesQuery = bus.callMethodIfRunning(
        watcherName, watcherPath, "org.freedesktop.DBus.Properties", "GetAll",
        [this](sd_bus_message* reply) { return propertiesRead(reply); }, "s", watcherName);
    // A call that could not be made is taken as the watcher being gone, which also tells onState.
    if (propertiesQuery == nullptr)
        ownerChanged(false);
}

int StatusNotifierWatcherProxy::propertiesRead(sd_bus_message* reply)
{
    // A watcher that has only just taken its name may not serve its object
    // yet: it is there, with nothing listed and no host known, until it
    // announces something.
    State read;
    read.present = true;
    read.owner = current.owner;
    auto r = sd_bus_message_is_method_error(reply, nullptr)
                 ? -1
                 : sd_bus_message_enter_container(reply, 'a', "{sv}");
    // Entering an entry returns 0 at the end of the array, ending the loop; a negative result ends
    // it on an error.
    while (r >= 0 && (r = sd_bus_message_enter_container(reply, 'e', "sv")) > 0)
    {
        const char* name = nullptr;
        if ((r = sd_bus_message_read(reply, "s", &name)) < 0)
            break;
        const juce::String property(name);
        if (property == "RegisteredStatusNotifierItems")
        {
            if ((r = sd_bus_message_enter_container(reply, 'v', "as")) >= 0 &&
                (r = readItems(reply, read.items)) >= 0)
                r = sd_bus_message_exit_container(reply);
        }
        else if (property == "IsStatusNotifierHostRegistered")
        {
            int registered = 0;
            if ((r = sd_bus_message_read(reply, "v", "b", &registered)) >= 0)
                read.hostRegistered = registered != 0;
        }
        else
        {
            // Values of other properties are skipped so the reader lands on the next entry.
            r = sd_bus_message_skip(reply, "v");
        }
        if (r >= 0)
            r = sd_bus_message_exit_container(reply);
    }
    // A reading that failed partway is dropped whole, so no half-read list of items is reported.
    if (r < 0)
    {
        read.items.clear();
        read.hostRegistered = false;
    }

    current = read;
    if (onState)
        onState(current);
    return 0;
}
} // namespace q5::dbus
