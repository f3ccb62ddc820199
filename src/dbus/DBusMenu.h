#pragma once

#include "dbus/BusConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace q5::dbus
{
// A flat menu exported over com.canonical.dbusmenu, for a tray host to draw
// and to report clicks back on. Item ids are 1, 2, ... in menu order; 0 is
// the root. Actions run from the message loop after the host's call has been
// answered, so an action may tear down the menu itself.
class DBusMenu
{
public:
    struct Item
    {
        juce::String label;
        bool enabled = true;
        bool ticked = false;
        bool separator = false;
        std::function<void()> action;
    };

    // The items of a framework menu, with their actions. Submenus and custom
    // components have no place in a tray menu and are left out.
    static std::vector<Item> itemsOf(const juce::PopupMenu& menu);

    static constexpr const char* interfaceName = "com.canonical.dbusmenu";

    DBusMenu(BusConnection& connection, const char* objectPath);
    ~DBusMenu();

    const char* path() const { return objectPath.toRawUTF8(); }
    uint32_t revision() const { return layoutRevision; }
    const std::vector<Item>& items() const { return menuItems; }

    // Replaces the items and tells hosts the layout changed.
    void setItems(std::vector<Item> newItems);

private:
    static const sd_bus_vtable vtable[];

    static int getLayout(sd_bus_message* call, void* self, sd_bus_error* error);
    static int getGroupProperties(sd_bus_message* call, void* self, sd_bus_error* error);
    static int getProperty(sd_bus_message* call, void* self, sd_bus_error* error);
    static int event(sd_bus_message* call, void* self, sd_bus_error* error);
    static int eventGroup(sd_bus_message* call, void* self, sd_bus_error* error);
    static int aboutToShow(sd_bus_message* call, void* self, sd_bus_error* error);
    static int aboutToShowGroup(sd_bus_message* call, void* self, sd_bus_error* error);
    static int menuProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                            sd_bus_message* reply, void* self, sd_bus_error* error);

    struct Property
    {
        const char* name;
        char type; // 's', 'b' or 'i'
        juce::String text;
        int number = 0;
    };

    static int appendValue(sd_bus_message* reply, const Property& property);
    bool exists(int id) const { return id >= 0 && id <= static_cast<int>(menuItems.size()); }
    std::vector<Property> propertiesOf(int id) const;
    // The item's properties among those asked for (all when none are named).
    int appendProperties(sd_bus_message* reply, int id, const juce::StringArray& wanted) const;
    int appendLayout(sd_bus_message* reply, int id, int depth, const juce::StringArray& wanted) const;
    // Runs the event on the item: 0 when done, -EINVAL for an unknown event.
    int handleEvent(int id, const char* eventName);

    BusConnection& bus;
    juce::String objectPath;
    std::vector<Item> menuItems;
    uint32_t layoutRevision = 1;
    Slot object;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DBusMenu)
};
} // namespace q5::dbus
