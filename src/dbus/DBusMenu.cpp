/*
 * Serves a flat popup menu over D-Bus as the dbusmenu interface: itemsOf turns a juce::PopupMenu
 * into a list of Items, and setItems installs that list, raises the layout revision and tells
 * hosts to refetch. Ids are positions: 0 is the root, and item n is menuItems[n - 1], so every
 * item is a direct child of the root. Each static method handler gets its DBusMenu back as the
 * userData the constructor registered, rejects ids that exists turns down, and builds its answer
 * through sendReply. Properties are worked out from the items on every call, and a click runs the
 * item's action later on the message loop.
 */
#include "dbus/DBusMenu.h"

#include <cerrno>
#include <cstdlib>

namespace q5::dbus
{
namespace
{
// Appends to out rather than replacing it; sd_bus_message_read_strv hands over a freshly allocated
// array and strings, so each string is freed once copied and then the array itself.
int readStrings(sd_bus_message* message, juce::StringArray& out)
{
    char** strings = nullptr;
    const auto r = sd_bus_message_read_strv(message, &strings);
    if (r < 0)
        return r;
    // The null check covers a read that gives back no array at all.
    for (auto** s = strings; s != nullptr && *s != nullptr; ++s)
    {
        out.add(juce::String::fromUTF8(*s));
        std::free(*s);
    }
    std::free(static_cast<void*>(strings));
    return 0;
}

// The array is read in place, without copying, so its data is only valid while the message lives;
// that is why it is copied into out.
int readIds(sd_bus_message* message, std::vector<int>& out)
{
    const void* data = nullptr;
    size_t size = 0;
    const auto r = sd_bus_message_read_array(message, 'i', &data, &size);
    if (r < 0)
        return r;
    const auto* ids = static_cast<const int32_t*>(data);
    // size counts bytes, not ids: 12 bytes give 3 ids.
    out.assign(ids, ids + size / sizeof(int32_t));
    return 0;
}

// An event's item and name; its data and time stamp are not needed.
int readEvent(sd_bus_message* message, int32_t& id, const char*& eventName)
{
    // eventName points into the message and stays valid only as long as the message does.
    if (const auto r = sd_bus_message_read(message, "is", &id, &eventName); r < 0)
        return r;
    // The data and time stamp are skipped rather than left unread, so the reader ends after the
    // whole event; eventGroup needs that before it can leave each struct.
    return sd_bus_message_skip(message, "vu");
}

int noSuchItem(sd_bus_error* error, int id)
{
    // sd_bus_error_setf returns a negative number, which a handler passes back so that sd-bus
    // answers with this error.
    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no menu item %d", id);
}

// dbusmenu marks a mnemonic with an underscore; ours have none.
juce::String escapedLabel(const juce::String& label)
{
    // Doubling keeps an underscore literal: "Save_As" goes out as "Save__As" and is shown as
    // typed.
    return label.replace("_", "__");
}
} // namespace

// Only plain items are kept: submenus and custom components are skipped, so each id names an item
// this class can describe and click.
std::vector<DBusMenu::Item> DBusMenu::itemsOf(const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& source = it.getItem();
        if (source.subMenu != nullptr || source.customComponent != nullptr)
            continue;
        Item item;
        item.label = source.text;
        item.enabled = source.isEnabled;
        item.ticked = source.isTicked;
        item.separator = source.isSeparator;
        item.action = source.action;
        items.push_back(std::move(item));
    }
    return items;
}

// Method signatures follow dbusmenu; the signals are declared so they appear in introspection, and
// the four constant properties are answered by menuProperty.
const sd_bus_vtable DBusMenu::vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", getLayout, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", getGroupProperties, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetProperty", "is", "v", getProperty, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Event", "isvu", "", event, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", eventGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShow", "i", "b", aboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", aboutToShowGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_PROPERTY("Version", "u", menuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", menuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", menuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", menuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END};

// If the connection is down, addObject returns an empty Slot and the menu is simply not exported.
DBusMenu::DBusMenu(BusConnection& connection, const char* path) : bus(connection), objectPath(path)
{
    object = bus.addObject(path, interfaceName, vtable, this);
}

DBusMenu::~DBusMenu() = default;

// The new revision tells hosts their cached layout is stale; the parent 0 in the signal says the
// whole tree changed, e.g. revision 4 becomes 5 and (5, 0) is emitted.
void DBusMenu::setItems(std::vector<Item> newItems)
{
    menuItems = std::move(newItems);
    ++layoutRevision;
    bus.emitSignal(path(), interfaceName, "LayoutUpdated", "ui", layoutRevision, 0);
}

// The caller must have checked id with exists: the index id - 1 is not bounds-checked here.
std::vector<DBusMenu::Property> DBusMenu::propertiesOf(int id) const
{
    if (id == 0)
        return {{"children-display", 's', "submenu"}};

    const auto& item = menuItems[static_cast<size_t>(id - 1)];
    // A separator carries only its type and visibility, never a label.
    if (item.separator)
        return {{"type", 's', "separator"}, {"visible", 'b', {}, 1}};

    std::vector<Property> properties{{"label", 's', escapedLabel(item.label)},
                                     {"enabled", 'b', {}, item.enabled ? 1 : 0},
                                     {"visible", 'b', {}, 1}};
    // Only a ticked item gets a toggle type, so an unticked item shows no checkmark slot at all.
    if (item.ticked)
    {
        properties.push_back({"toggle-type", 's', "checkmark"});
        properties.push_back({"toggle-state", 'i', {}, 1});
    }
    return properties;
}

// Wraps the value in a variant chosen by the type code; any code other than 's' or 'b' is sent as
// an int32.
int DBusMenu::appendValue(sd_bus_message* reply, const Property& property)
{
    switch (property.type)
    {
    case 's':
        return sd_bus_message_append(reply, "v", "s", property.text.toRawUTF8());
    case 'b':
        return sd_bus_message_append(reply, "v", "b", property.number);
    default:
        return sd_bus_message_append(reply, "v", "i", property.number);
    }
}

int DBusMenu::appendProperties(sd_bus_message* reply, int id, const juce::StringArray& wanted) const
{
    auto r = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (r < 0)
        return r;
    for (const auto& property : propertiesOf(id))
    {
        // An empty wanted list means every property; otherwise properties are matched by name.
        if (!wanted.isEmpty() && !wanted.contains(property.name))
            continue;
        if ((r = sd_bus_message_open_container(reply, 'e', "sv")) < 0)
            return r;
        if ((r = sd_bus_message_append(reply, "s", property.name)) < 0)
            return r;
        if ((r = appendValue(reply, property)) < 0)
            return r;
        if ((r = sd_bus_message_close_container(reply)) < 0)
            return r;
    }
    return sd_bus_message_close_container(reply);
}

// Writes one (id, properties, children) struct, recursing into the children with one less level of
// depth. With three items and depth 1 the root lists items 1 to 3, each with an empty child array;
// with depth 0 the root's child array is empty.
int DBusMenu::appendLayout(sd_bus_message* reply, int id, int depth, const juce::StringArray& wanted) const
{
    int r = sd_bus_message_open_container(reply, 'r', "ia{sv}av");
    if (r < 0)
        return r;
    if ((r = sd_bus_message_append(reply, "i", id)) < 0)
        return r;
    if ((r = appendProperties(reply, id, wanted)) < 0)
        return r;
    if ((r = sd_bus_message_open_container(reply, 'a', "v")) < 0)
        return r;
    // Only the root has children; a negative depth means all levels.
    if (id == 0 && depth != 0)
    {
        // Children of the root are ids 1 to menuItems.size(), in list order.
        for (int child = 1; child <= static_cast<int>(menuItems.size()); ++child)
        {
            if ((r = sd_bus_message_open_container(reply, 'v', "(ia{sv}av)")) < 0)
                return r;
            if ((r = appendLayout(reply, child, depth - 1, wanted)) < 0)
                return r;
            if ((r = sd_bus_message_close_container(reply)) < 0)
                return r;
        }
    }
    if ((r = sd_bus_message_close_container(reply)) < 0)
        return r;
    // Closes the struct opened at the start, after the child array.
    return sd_bus_message_close_container(reply);
}

// Returns 0 for an event it accepts and -EINVAL for an unknown event name; hovering, opening and
// closing need no action here.
int DBusMenu::handleEvent(int id, const char* eventName)
{
    const juce::String name(eventName);
    if (name == "hovered" || name == "opened" || name == "closed")
        return 0;
    if (name != "clicked")
        return -EINVAL;

    // Clicking the root is accepted but does nothing.
    if (id == 0)
        return 0;
    const auto& item = menuItems[static_cast<size_t>(id - 1)];
    // After the reply has gone: the action may take the menu down with it.
    if (item.enabled && !item.separator && item.action)
        juce::MessageManager::callAsync(item.action);
    return 0;
}

// The reply is the current revision followed by the layout below parent, so a host can tell later
// which revision its copy belongs to.
int DBusMenu::getLayout(sd_bus_message* call, void* self, sd_bus_error* error)
{
    auto& menu = *static_cast<DBusMenu*>(self);
    int32_t parent = 0, depth = 0;
    juce::StringArray wanted;
    if (const auto r = sd_bus_message_read(call, "ii", &parent, &depth); r < 0)
        return r;
    if (const auto r = readStrings(call, wanted); r < 0)
        return r;
    if (!menu.exists(parent))
        return noSuchItem(error, parent);

    return sendReply(call,
                     [&](sd_bus_message* reply)
                     {
                         if (const auto r = sd_bus_message_append(reply, "u", menu.layoutRevision); r < 0)
                             return r;
                         return menu.appendLayout(reply, parent, depth, wanted);
                     });
}

int DBusMenu::getGroupProperties(sd_bus_message* call, void* self, sd_bus_error*)
{
    auto& menu = *static_cast<DBusMenu*>(self);
    std::vector<int> ids;
    juce::StringArray wanted;
    if (const auto r = readIds(call, ids); r < 0)
        return r;
    if (const auto r = readStrings(call, wanted); r < 0)
        return r;
    // None named means all; unknown ones are passed over, as hosts ask for
    // ids of a layout that may have changed since.
    if (ids.empty())
        for (int id = 0; id <= static_cast<int>(menu.menuItems.size()); ++id)
            ids.push_back(id);

    return sendReply(call,
                     [&](sd_bus_message* reply)
                     {
                         auto r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
                         if (r < 0)
                             return r;
                         for (const auto id : ids)
                         {
                             if (!menu.exists(id))
                                 continue;
                             if ((r = sd_bus_message_open_container(reply, 'r', "ia{sv}")) < 0)
                                 return r;
                             if ((r = sd_bus_message_append(reply, "i", id)) < 0)
                                 return r;
                             if ((r = menu.appendProperties(reply, id, wanted)) < 0)
                                 return r;
                             if ((r = sd_bus_message_close_container(reply)) < 0)
                                 return r;
                         }
                         return sd_bus_message_close_container(reply);
                     });
}

// Looks the name up among the item's computed properties; a name the item lacks, such as
// "toggle-type" on an unticked item, is an error.
int DBusMenu::getProperty(sd_bus_message* call, void* self, sd_bus_error* error)
{
    auto& menu = *static_cast<DBusMenu*>(self);
    int32_t id = 0;
    const char* name = nullptr;
    const auto r = sd_bus_message_read(call, "is", &id, &name);
    if (r < 0)
        return r;
    if (!menu.exists(id))
        return noSuchItem(error, id);

    for (const auto& property : menu.propertiesOf(id))
        if (juce::String(property.name) == name)
            return sendReply(call, [&](sd_bus_message* reply) { return appendValue(reply, property); });
    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "menu item %d has no property %s", id, name);
}

// The reply is sent after handleEvent returns, and any action it queued runs only afterwards on
// the message loop.
int DBusMenu::event(sd_bus_message* call, void* self, sd_bus_error* error)
{
    auto& menu = *static_cast<DBusMenu*>(self);
    int32_t id = 0;
    const char* eventName = nullptr;
    if (const auto r = readEvent(call, id, eventName); r < 0)
        return r;
    if (!menu.exists(id))
        return noSuchItem(error, id);
    if (menu.handleEvent(id, eventName) < 0)
        return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "unknown menu event %s", eventName);
    return sd_bus_reply_method_return(call, "");
}

// Each event is handled on its own; ids that are unknown or whose event was refused are returned,
// and the call fails only if none was delivered while some were sent.
int DBusMenu::eventGroup(sd_bus_message* call, void* self, sd_bus_error* error)
{
    auto& menu = *static_cast<DBusMenu*>(self);
    std::vector<int32_t> failed;
    int handled = 0;
    auto r = sd_bus_message_enter_container(call, 'a', "(isvu)");
    if (r < 0)
        return r;
    // Entering the next struct returns 0 at the end of the array, which ends the loop; a negative
    // result is an error checked below.
    while ((r = sd_bus_message_enter_container(call, 'r', "isvu")) > 0)
    {
        int32_t id = 0;
        const char* eventName = nullptr;
        if ((r = readEvent(call, id, eventName)) < 0)
            return r;
        if ((r = sd_bus_message_exit_container(call)) < 0)
            return r;
        if (menu.exists(id) && menu.handleEvent(id, eventName) == 0)
            ++handled;
        else
            failed.push_back(id);
    }
    if (r < 0)
        return r;
    if ((r = sd_bus_message_exit_container(call)) < 0)
        return r;
    // An empty array leaves handled at 0 and failed empty, so it gets an empty reply rather than
    // an error.
    if (handled == 0 && !failed.empty())
        return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no event could be delivered");

    return sendReply(
        call, [&](sd_bus_message* reply)
        { return sd_bus_message_append_array(reply, 'i', failed.data(), failed.size() * sizeof(int32_t)); });
}

int DBusMenu::aboutToShow(sd_bus_message* call, void* self, sd_bus_error* error)
{
    auto& menu = *static_cast<DBusMenu*>(self);
    int32_t id = 0;
    const auto r = sd_bus_message_read(call, "i", &id);
    if (r < 0)
        return r;
    if (!menu.exists(id))
        return noSuchItem(error, id);
    // The layout is always current: nothing to fetch first.
    return sd_bus_reply_method_return(call, "b", 0);
}

int DBusMenu::aboutToShowGroup(sd_bus_message* call, void* self, sd_bus_error*)
{
    auto& menu = *static_cast<DBusMenu*>(self);
    std::vector<int> ids;
    auto r = readIds(call, ids);
    if (r < 0)
        return r;
    std::vector<int32_t> unknown;
    for (const auto id : ids)
        if (!menu.exists(id))
            unknown.push_back(id);

    // Nothing to update first; the ids the host asked about that no longer exist.
    return sendReply(call,
                     [&](sd_bus_message* reply)
                     {
                         // The first array lists items needing an update, and it is always empty
                         // here.
                         const auto updated = sd_bus_message_append_array(reply, 'i', nullptr, 0);
                         return updated < 0 ? updated
                                            : sd_bus_message_append_array(reply, 'i', unknown.data(),
                                                                          unknown.size() * sizeof(int32_t));
                     });
}

// Every property is constant; Version 3 names the dbusmenu revision this class follows.
int DBusMenu::menuProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                           void*, sd_bus_error*)
{
    const juce::String name(property);
    if (name == "Version")
        return sd_bus_message_append(reply, "u", 3u);
    if (name == "TextDirection")
        return sd_bus_message_append(reply, "s", "ltr");
    if (name == "Status")
        return sd_bus_message_append(reply, "s", "normal");
    // IconThemePath is the only name left; a null strv appends an empty string array.
    return sd_bus_message_append_strv(reply, nullptr);
}
} // namespace q5::dbus
