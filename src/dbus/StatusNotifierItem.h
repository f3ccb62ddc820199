#pragma once

#include "dbus/BusConnection.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace q5::dbus
{
// A tray icon as the StatusNotifierItem protocol has it: an object on the
// bus that a watcher lists and tray hosts draw. Exported from construction;
// shown once registered with a watcher.
class StatusNotifierItem
{
public:
    // A picture as the protocol carries it: 32-bit ARGB, straight (not
    // premultiplied) alpha, each pixel in network byte order (A, R, G, B).
    struct Pixmap
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> argb;
    };

    static Pixmap pixmapOf(const juce::Image& image);
    // The art scaled to each of the sizes, squares.
    static std::vector<Pixmap> pixmapsOf(const juce::Image& art, std::initializer_list<int> sizes);

    struct Appearance
    {
        juce::String id;
        juce::String title;
        juce::String category;
        // A themed icon, looked up in iconThemePath first where that is set;
        // hosts that cannot find it draw the pixmaps.
        juce::String iconName;
        juce::String iconThemePath;
        std::vector<Pixmap> pixmaps;
        juce::String toolTip;
        // The dbusmenu object of the item's menu.
        juce::String menuPath;
    };

    static constexpr const char* interfaceName = "org.kde.StatusNotifierItem";
    static constexpr const char* objectPath = "/StatusNotifierItem";
    static constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";

    StatusNotifierItem(BusConnection& connection, Appearance appearance);
    ~StatusNotifierItem();

    // A plain activation of the icon, for a host that does not show the menu
    // itself on a click.
    std::function<void()> onActivate;

    // Registers with the watcher that now owns its well-known name; the
    // answer comes to onRegistration, true when the watcher took the item.
    // The item is named by its object path, so the watcher takes the bus
    // name from the call itself: nothing for it to look up or follow.
    void registerWithWatcher();
    std::function<void(bool)> onRegistration;

    // The connection's unique name, under which watchers list the item.
    juce::String uniqueName() const;

private:
    static const sd_bus_vtable vtable[];

    static int activate(sd_bus_message* call, void* self, sd_bus_error* error);
    static int contextMenu(sd_bus_message* call, void* self, sd_bus_error* error);
    static int takeActivationToken(sd_bus_message* call, void* self, sd_bus_error* error);
    static int ignore(sd_bus_message* call, void* self, sd_bus_error* error);
    static int itemProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                            sd_bus_message* reply, void* self, sd_bus_error* error);
    int appendPixmaps(sd_bus_message* reply) const;

    BusConnection& bus;
    Appearance look;
    Slot object;
    Slot registration;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StatusNotifierItem)
};
} // namespace q5::dbus
