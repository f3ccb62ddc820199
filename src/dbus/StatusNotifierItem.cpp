#include "dbus/StatusNotifierItem.h"

namespace q5::dbus
{
StatusNotifierItem::Pixmap StatusNotifierItem::pixmapOf(const juce::Image& image)
{
    Pixmap pixmap;
    pixmap.width = image.getWidth();
    pixmap.height = image.getHeight();
    pixmap.argb.reserve(static_cast<size_t>(pixmap.width * pixmap.height * 4));

    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixmap.height; ++y)
    {
        for (int x = 0; x < pixmap.width; ++x)
        {
            // The framework keeps colours premultiplied; this gives them back
            // straight, as the protocol wants.
            const auto colour = pixels.getPixelColour(x, y);
            pixmap.argb.push_back(colour.getAlpha());
            pixmap.argb.push_back(colour.getRed());
            pixmap.argb.push_back(colour.getGreen());
            pixmap.argb.push_back(colour.getBlue());
        }
    }
    return pixmap;
}

std::vector<StatusNotifierItem::Pixmap> StatusNotifierItem::pixmapsOf(const juce::Image& art,
                                                                      std::initializer_list<int> sizes)
{
    std::vector<Pixmap> pixmaps;
    const auto source = art.convertedToFormat(juce::Image::ARGB);
    for (const auto size : sizes)
        pixmaps.push_back(pixmapOf(size == source.getWidth() && size == source.getHeight()
                                       ? source
                                       : source.rescaled(size, size, juce::Graphics::highResamplingQuality)));
    return pixmaps;
}

const sd_bus_vtable StatusNotifierItem::vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("WindowId", "i", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "s", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconName", "s", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("OverlayIconName", "s", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionIconName", "s", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionMovieName", "s", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ItemIsMenu", "b", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Menu", "o", itemProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("ContextMenu", "ii", "", contextMenu, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Activate", "ii", "", activate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", ignore, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", ignore, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ProvideXdgActivationToken", "s", "", takeActivationToken, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END};

StatusNotifierItem::StatusNotifierItem(BusConnection& connection, Appearance appearance)
    : bus(connection), look(std::move(appearance))
{
    // No well-known name: hosts that find items on the bus by themselves
    // would register it under that name, and at least one then follows the
    // name in a way that races with the item's answers and drops it. The
    // unique name serves every watcher, and goes with the connection.
    object = bus.addObject(objectPath, interfaceName, vtable, this);
}

StatusNotifierItem::~StatusNotifierItem() = default;

juce::String StatusNotifierItem::uniqueName() const
{
    const char* unique = nullptr;
    if (!bus.isConnected() || sd_bus_get_unique_name(bus.get(), &unique) < 0 || unique == nullptr)
        return {};
    return juce::String::fromUTF8(unique);
}

void StatusNotifierItem::registerWithWatcher()
{
    registration = bus.callMethod(
        watcherName, "/StatusNotifierWatcher", watcherName, "RegisterStatusNotifierItem",
        [this](sd_bus_message* reply)
        {
            if (onRegistration)
                onRegistration(!sd_bus_message_is_method_error(reply, nullptr));
            return 0;
        },
        "s", objectPath);
    if (registration == nullptr && onRegistration)
        onRegistration(false);
}

int StatusNotifierItem::activate(sd_bus_message* call, void* self, sd_bus_error*)
{
    auto& item = *static_cast<StatusNotifierItem*>(self);
    // After the reply: showing the panel is no business of the host's call.
    if (item.onActivate)
        juce::MessageManager::callAsync(item.onActivate);
    return sd_bus_reply_method_return(call, "");
}

int StatusNotifierItem::contextMenu(sd_bus_message*, void*, sd_bus_error* error)
{
    // The menu is exported for the host to draw (the Menu property). A menu
    // of the framework's own, opened for a click the host took, would close
    // at once: it closes whenever the application does not have the focus.
    return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "the item's menu is at its Menu path");
}

int StatusNotifierItem::takeActivationToken(sd_bus_message* call, void*, sd_bus_error*)
{
    // Hosts hand over a Wayland activation token before they activate the
    // item. The panel's window is an X11 one (under XWayland too), which
    // has no use for it: "Show" already asks the window manager for the
    // focus as a pager does, on the user's behalf.
    const char* token = nullptr;
    if (const auto r = sd_bus_message_read(call, "s", &token); r < 0)
        return r;
    return sd_bus_reply_method_return(call, "");
}

int StatusNotifierItem::ignore(sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "");
}

int StatusNotifierItem::appendPixmaps(sd_bus_message* reply) const
{
    auto r = sd_bus_message_open_container(reply, 'a', "(iiay)");
    if (r < 0)
        return r;
    for (const auto& pixmap : look.pixmaps)
    {
        if ((r = sd_bus_message_open_container(reply, 'r', "iiay")) < 0)
            return r;
        if ((r = sd_bus_message_append(reply, "ii", pixmap.width, pixmap.height)) < 0)
            return r;
        if ((r = sd_bus_message_append_array(reply, 'y', pixmap.argb.data(), pixmap.argb.size())) < 0)
            return r;
        if ((r = sd_bus_message_close_container(reply)) < 0)
            return r;
    }
    return sd_bus_message_close_container(reply);
}

int StatusNotifierItem::itemProperty(sd_bus*, const char*, const char*, const char* property,
                                     sd_bus_message* reply, void* self, sd_bus_error*)
{
    const auto& item = *static_cast<StatusNotifierItem*>(self);
    const auto& look = item.look;
    const juce::String name(property);

    if (name == "Category")
        return sd_bus_message_append(reply, "s", look.category.toRawUTF8());
    if (name == "Id")
        return sd_bus_message_append(reply, "s", look.id.toRawUTF8());
    if (name == "Title")
        return sd_bus_message_append(reply, "s", look.title.toRawUTF8());
    if (name == "Status")
        return sd_bus_message_append(reply, "s", "Active");
    if (name == "WindowId")
        return sd_bus_message_append(reply, "i", 0);
    if (name == "IconName")
        return sd_bus_message_append(reply, "s", look.iconName.toRawUTF8());
    if (name == "IconThemePath")
        return sd_bus_message_append(reply, "s", look.iconThemePath.toRawUTF8());
    if (name == "IconPixmap")
        return item.appendPixmaps(reply);
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap")
        return sd_bus_message_append(reply, "a(iiay)", 0);
    if (name == "ToolTip")
    {
        // Title and text; the host draws the icon it already has.
        auto r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
        if (r < 0)
            return r;
        if ((r = sd_bus_message_append(reply, "sa(iiay)ss", "", 0, look.title.toRawUTF8(),
                                       look.toolTip.toRawUTF8())) < 0)
            return r;
        return sd_bus_message_close_container(reply);
    }
    if (name == "ItemIsMenu")
        return sd_bus_message_append(reply, "b", 1);
    if (name == "Menu")
        return sd_bus_message_append(reply, "o", look.menuPath.isEmpty() ? "/" : look.menuPath.toRawUTF8());
    // The other names and paths: none.
    return sd_bus_message_append(reply, "s", "");
}
} // namespace q5::dbus
