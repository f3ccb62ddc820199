/*
 * Serves AT-SPI's D-Bus interfaces for the program's accessibility handlers. Each interface is a
 * table of sd-bus callbacks, registered as a fallback under one path prefix, with a find callback
 * that accepts a path only where a live object offers that interface. Every callback gets the
 * bridge as user data, turns the object path into a handler through it, and answers from that
 * handler at the time of the call, so nothing here is cached. The root path stands for the
 * application and is accepted only by Accessible and Application. Actions run later in the message
 * loop; value and text changes go through the control's own interfaces at once.
 */
#include "dbus/AtspiInterfaces.h"

#include "dbus/AtspiBridge.h"

namespace q5::dbus
{
namespace
{
using namespace atspi;
using Handler = juce::AccessibilityHandler;

// Coordinate types of AT-SPI's Component and Text calls.
constexpr uint32_t coordsScreen = 0, coordsWindow = 1, coordsParent = 2;
// Layer numbers that getLayer reports: the window layer for components on the desktop, the widget
// layer for the rest.
constexpr uint32_t layerWidget = 3, layerWindow = 7;

// The user data is the bridge in every callback here: exportAtspiInterfaces registers each table
// with &bridge, and each find callback passes that same pointer on as the object's user data.
AtspiBridge& bridgeOf(void* userData)
{
    return *static_cast<AtspiBridge*>(userData);
}

// The handler a call is addressed to; nullptr for the root.
Handler* target(sd_bus_message* call, void* userData)
{
    // For the root path this is nullptr. Accessible's callbacks test for it; every other
    // interface's find callback refuses a path with no handler, so their methods dereference the
    // result without a check.
    return bridgeOf(userData).handlerAt(sd_bus_message_get_path(call));
}

// Returns the negative value that sd_bus_error_set gives back, so a callback can return it at once
// and sd-bus replies to the caller with the named error.
int gone(sd_bus_error* error)
{
    return sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_OBJECT, "The object no longer exists");
}

// Same pattern as gone: the caller sees an invalid-arguments error carrying the text in what.
int invalid(sd_bus_error* error, const char* what)
{
    return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, what);
}

// Position of handler among its parent's children, or -1 for the root (nullptr) or when the
// parent's list does not contain it.
int indexInParent(const Handler* handler)
{
    if (handler == nullptr)
        return -1;
    // The sibling list is built again on each call, so the index matches the children that
    // GetChildren returns now.
    const auto siblings = childrenOf(parentOf(*handler));
    const auto at = std::find(siblings.begin(), siblings.end(), handler);
    return at == siblings.end() ? -1 : static_cast<int>(std::distance(siblings.begin(), at));
}

// Bounds in the coordinate system coordType names. Window coordinates subtract the top-level
// component's screen position, parent coordinates the parent handler's. Example: a component at
// screen (300, 200) in a window at (100, 50) gives (200, 150) in window coordinates.
juce::Rectangle<int> extentsOf(const Handler& handler, uint32_t coordType)
{
    const auto& component = handler.getComponent();
    auto bounds = component.getScreenBounds();
    // Any coordType other than the three named falls through unchanged; callers reject values
    // above coordsParent before calling.
    if (coordType == coordsScreen)
        return bounds;
    if (coordType == coordsWindow)
    {
        // Without a top-level component, or for a handler with no parent, the bounds stay in
        // screen coordinates.
        if (const auto* top = component.getTopLevelComponent())
            bounds -= top->getScreenPosition();
    }
    else if (coordType == coordsParent)
    {
        if (const auto* parent = parentOf(handler))
            bounds -= parent->getComponent().getScreenPosition();
    }
    return bounds;
}

// The reverse of extentsOf for a single point: adds back the origin that coordType is relative to.
// Example: (200, 150) in window coordinates, with the window at (100, 50), becomes (300, 200) on
// screen.
juce::Point<int> toScreen(const Handler& handler, int x, int y, uint32_t coordType)
{
    const juce::Point<int> point{x, y};
    if (coordType == coordsWindow)
        if (const auto* top = handler.getComponent().getTopLevelComponent())
            return point + top->getScreenPosition();
    if (coordType == coordsParent)
        if (const auto* parent = parentOf(handler))
            return point + parent->getComponent().getScreenPosition();
    return point;
}

// Writes a rectangle as AT-SPI's (x, y, width, height) struct.
int appendRectangle(sd_bus_message* m, juce::Rectangle<int> r)
{
    return sd_bus_message_append(m, "(iiii)", r.getX(), r.getY(), r.getWidth(), r.getHeight());
}

// Appends an array of contents, one element for each item.
template <typename Items, typename AppendOne>
int appendArray(sd_bus_message* m, const char* contents, const Items& items, AppendOne&& appendOne)
{
    // Opens an array container, lets appendOne write each item, then closes it. The first negative
    // result is returned at once and the reply is not finished, so the caller's error reaches
    // sd-bus.
    if (const auto r = sd_bus_message_open_container(m, 'a', contents); r < 0)
        return r;
    for (const auto& item : items)
        if (const auto r = appendOne(item); r < 0)
            return r;
    return sd_bus_message_close_container(m);
}

// Writes an a{ss} dictionary; an empty entry list yields an empty array, which is how the
// attribute calls below report that there are no attributes.
int appendStringMap(sd_bus_message* m, const std::vector<std::pair<const char*, juce::String>>& entries)
{
    return appendArray(m, "{ss}", entries,
                       [m](const auto& entry)
                       { return sd_bus_message_append(m, "{ss}", entry.first, entry.second.toRawUTF8()); });
}

// ---------------------------------------------------------------- finding

int findAccessible(sd_bus*, const char* path, const char*, void* userData, void** found, sd_bus_error*)
{
    // Returning 0 tells sd-bus that no Accessible object lives at the path, so the call fails as
    // an unknown object; the root is always found, other paths only while their handler exists.
    auto& bridge = bridgeOf(userData);
    if (!ObjectPaths::isRoot(path) && bridge.handlerAt(path) == nullptr)
        return 0;
    *found = userData;
    return 1;
}

// Only the root offers Application; the registry reads and writes its Id there.
int findApplication(sd_bus*, const char* path, const char*, void* userData, void** found, sd_bus_error*)
{
    if (!ObjectPaths::isRoot(path))
        return 0;
    *found = userData;
    return 1;
}

// The predicate given as a template argument decides which handlers offer the interface. Handlers
// are looked up by path, so the root, which has no handler, offers none of these interfaces.
template <bool (*offers)(const Handler&)>
int findOffering(sd_bus*, const char* path, const char*, void* userData, void** found, sd_bus_error*)
{
    const auto* handler = bridgeOf(userData).handlerAt(path);
    if (handler == nullptr || !offers(*handler))
        return 0;
    *found = userData;
    return 1;
}

// Predicate for Component: every handler that still exists offers it.
bool always(const Handler&)
{
    return true;
}

// ---------------------------------------------------------------- Accessible

int accessibleProperty(sd_bus*, const char* path, const char*, const char* property, sd_bus_message* m,
                       void* userData, sd_bus_error* error)
{
    // One getter serves every Accessible property; the property name picks the answer. The root
    // answers with the application's name, empty description, help text and id, and the desktop as
    // its parent.
    auto& bridge = bridgeOf(userData);
    const bool root = ObjectPaths::isRoot(path);
    const auto* handler = bridge.handlerAt(path);
    // A path whose handler has gone since the find callback ran gets an unknown-object error, not
    // a property value read through nullptr.
    if (!root && handler == nullptr)
        return gone(error);
    const juce::String name(property);

    if (name == "Name")
        return sd_bus_message_append(m, "s",
                                     (root ? bridge.applicationName() : nameOf(*handler)).toRawUTF8());
    if (name == "Description")
        return sd_bus_message_append(m, "s", root ? "" : handler->getDescription().toRawUTF8());
    if (name == "HelpText")
        return sd_bus_message_append(m, "s", root ? "" : handler->getHelp().toRawUTF8());
    if (name == "Parent")
        return root ? bridge.appendDesktopReference(m) : bridge.appendReference(m, parentOf(*handler));
    // For the root handler is nullptr here, and that nullptr goes to childrenOf as it is, just as
    // GetChildren does with the value of target.
    if (name == "ChildCount")
        return sd_bus_message_append(m, "i", static_cast<int32_t>(childrenOf(handler).size()));
    // Every object reports the same fixed locale; GetLocale on Application answers the same.
    if (name == "Locale")
        return sd_bus_message_append(m, "s", "en_US.UTF-8");
    if (name == "AccessibleId")
        return sd_bus_message_append(m, "s",
                                     root ? "" : handler->getComponent().getComponentID().toRawUTF8());
    // Only reached for a name this vtable does not list, because sd-bus calls this getter just for
    // the properties registered with it.
    return sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_PROPERTY, "No such property");
}

int getChildAtIndex(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    // Checks the index against the current children. Example: with three children, index 3 or -1
    // fails as an invalid argument, and index 2 returns the last child's reference.
    int32_t index = 0;
    if (const auto r = sd_bus_message_read(call, "i", &index); r < 0)
        return r;
    const auto children = childrenOf(target(call, userData));
    if (index < 0 || index >= static_cast<int32_t>(children.size()))
        return invalid(error, "No child at that index");
    return sendReply(call, [&](sd_bus_message* m)
                     { return bridgeOf(userData).appendReference(m, children[static_cast<size_t>(index)]); });
}

// Replies with an (so) reference for each child, in the order childrenOf gives, the same order
// that GetIndexInParent counts in.
int getChildren(sd_bus_message* call, void* userData, sd_bus_error*)
{
    const auto children = childrenOf(target(call, userData));
    return sendReply(call,
                     [&](sd_bus_message* m)
                     {
                         return appendArray(m, "(so)", children,
                                            [&](const auto* child)
                                            { return bridgeOf(userData).appendReference(m, child); });
                     });
}

int getIndexInParent(sd_bus_message* call, void* userData, sd_bus_error*)
{
    // The root and any handler missing from its parent's list both report -1.
    return sd_bus_reply_method_return(call, "i", indexInParent(target(call, userData)));
}

int getRelationSet(sd_bus_message* call, void*, sd_bus_error*)
{
    // Always an empty relation set: the 0 is the element count of the a(ua(so)) array.
    return sd_bus_reply_method_return(call, "a(ua(so))", 0);
}

// The root answers as the application role; every other object takes roleOf of its handler.
// GetRole and GetRoleName both use this, so they stay in step.
uint32_t roleAt(sd_bus_message* call, void* userData)
{
    const auto* handler = target(call, userData);
    return handler == nullptr ? roleApplication : roleOf(*handler);
}

int getRole(sd_bus_message* call, void* userData, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "u", roleAt(call, userData));
}

int getRoleName(sd_bus_message* call, void* userData, sd_bus_error*)
{
    // GetLocalizedRoleName is routed here too, so the localised name is the plain role name.
    return sd_bus_reply_method_return(call, "s", roleName(roleAt(call, userData)));
}

// AT-SPI's state set is 64 bits sent as an array of two 32-bit words, low word first. Example: a
// state in bit 35 is sent as bit 3 of the second word. The root reports no states.
int getState(sd_bus_message* call, void* userData, sd_bus_error*)
{
    const auto* handler = target(call, userData);
    const StateSet states = handler == nullptr ? 0 : statesOf(*handler);
    return sd_bus_reply_method_return(call, "au", 2, static_cast<uint32_t>(states & 0xffffffffu),
                                      static_cast<uint32_t>(states >> 32));
}

int getAttributes(sd_bus_message* call, void* userData, sd_bus_error*)
{
    const auto* handler = target(call, userData);
    // The toolkit attribute is always present; id is added only when the component has a non-empty
    // component ID.
    std::vector<std::pair<const char*, juce::String>> attributes{{"toolkit", "JUCE"}};
    if (handler != nullptr && handler->getComponent().getComponentID().isNotEmpty())
        attributes.emplace_back("id", handler->getComponent().getComponentID());
    return sendReply(call, [&](sd_bus_message* m) { return appendStringMap(m, attributes); });
}

int getApplication(sd_bus_message* call, void* userData, sd_bus_error*)
{
    // nullptr is the value target uses for the root, and the root is the application object.
    return sendReply(call, [&](sd_bus_message* m) { return bridgeOf(userData).appendReference(m, nullptr); });
}

int getInterfaces(sd_bus_message* call, void* userData, sd_bus_error*)
{
    // The root lists Accessible and Application, matching findAccessible and findApplication, the
    // only find callbacks that accept the root path.
    const auto* handler = target(call, userData);
    const auto names = handler == nullptr
                           ? juce::StringArray{"org.a11y.atspi.Accessible", "org.a11y.atspi.Application"}
                           : interfacesOf(*handler);
    return sendReply(call,
                     [&](sd_bus_message* m)
                     {
                         return appendArray(m, "s", names,
                                            [m](const auto& name)
                                            { return sd_bus_message_append(m, "s", name.toRawUTF8()); });
                     });
}

// Property getters have no flags, so sd-bus treats their values as changing and fetches them on
// each read.
const sd_bus_vtable accessibleTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Name", "s", accessibleProperty, 0, 0),
    SD_BUS_PROPERTY("Description", "s", accessibleProperty, 0, 0),
    SD_BUS_PROPERTY("HelpText", "s", accessibleProperty, 0, 0),
    SD_BUS_PROPERTY("Parent", "(so)", accessibleProperty, 0, 0),
    SD_BUS_PROPERTY("ChildCount", "i", accessibleProperty, 0, 0),
    SD_BUS_PROPERTY("Locale", "s", accessibleProperty, 0, 0),
    SD_BUS_PROPERTY("AccessibleId", "s", accessibleProperty, 0, 0),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", getChildAtIndex, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetChildren", "", "a(so)", getChildren, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetIndexInParent", "", "i", getIndexInParent, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", getRelationSet, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRole", "", "u", getRole, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRoleName", "", "s", getRoleName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLocalizedRoleName", "", "s", getRoleName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetState", "", "au", getState, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", getAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetApplication", "", "(so)", getApplication, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetInterfaces", "", "as", getInterfaces, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

// ---------------------------------------------------------------- Application

int applicationProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* m,
                        void* userData, sd_bus_error*)
{
    // Id is the only property left after the three names below, so the last return serves it.
    const juce::String name(property);
    if (name == "ToolkitName")
        return sd_bus_message_append(m, "s", "JUCE");
    if (name == "Version")
        return sd_bus_message_append(
            m, "s", juce::SystemStats::getJUCEVersion().fromFirstOccurrenceOf("v", false, false).toRawUTF8());
    if (name == "AtspiVersion")
        return sd_bus_message_append(m, "s", "2.1");
    // Reports the number the registry last wrote through setApplicationId; before that, whatever
    // applicationId holds at start.
    return sd_bus_message_append(m, "i", bridgeOf(userData).applicationId);
}

// The registry numbers the application when it embeds it.
int setApplicationId(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userData,
                     sd_bus_error*)
{
    // Stores the number the registry writes; the Id getter returns it from then on.
    int32_t id = 0;
    const auto r = sd_bus_message_read(value, "i", &id);
    if (r < 0)
        return r;
    bridgeOf(userData).applicationId = id;
    return 0;
}

// The category is read, but every category is given the same locale.
int getLocale(sd_bus_message* call, void*, sd_bus_error*)
{
    uint32_t category = 0;
    if (const auto r = sd_bus_message_read(call, "u", &category); r < 0)
        return r;
    return sd_bus_reply_method_return(call, "s", "en_US.UTF-8");
}

// The three name properties are marked constant, so sd-bus may cache them; Id is writable without
// privileges so the registry can set it.
const sd_bus_vtable applicationTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", applicationProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Version", "s", applicationProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AtspiVersion", "s", applicationProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_WRITABLE_PROPERTY("Id", "i", applicationProperty, setApplicationId, 0, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLocale", "u", "s", getLocale, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

// ---------------------------------------------------------------- Component

int contains(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    // Coordinate types above coordsParent are rejected before target is used, so extentsOf only
    // ever gets one of the three it knows.
    int32_t x = 0, y = 0;
    uint32_t coordType = 0;
    if (const auto r = sd_bus_message_read(call, "iiu", &x, &y, &coordType); r < 0)
        return r;
    if (coordType > coordsParent)
        return invalid(error, "Unknown coordinate type");
    // Not null: findOffering<always> refused paths without a handler, so Component is never
    // reached on the root.
    const auto& handler = *target(call, userData);
    return sd_bus_reply_method_return(call, "b", extentsOf(handler, coordType).contains(x, y) ? 1 : 0);
}

// Finds the child under a point, handed to getChildAt in screen coordinates; when none is there,
// the reply is a null reference, not an error.
int accessibleAtPoint(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    int32_t x = 0, y = 0;
    uint32_t coordType = 0;
    if (const auto r = sd_bus_message_read(call, "iiu", &x, &y, &coordType); r < 0)
        return r;
    if (coordType > coordsParent)
        return invalid(error, "Unknown coordinate type");
    auto& handler = *target(call, userData);
    // The point is converted first, because the client's coordinates may be window- or
    // parent-relative.
    auto* found = handler.getChildAt(toScreen(handler, x, y, coordType));
    return sendReply(call,
                     [&](sd_bus_message* m)
                     {
                         return found == nullptr ? bridgeOf(userData).appendNullReference(m)
                                                 : bridgeOf(userData).appendReference(m, found);
                     });
}

// Same coordinate check as Contains, then the bounds in the requested system as one (iiii) struct.
int getExtents(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    uint32_t coordType = 0;
    if (const auto r = sd_bus_message_read(call, "u", &coordType); r < 0)
        return r;
    if (coordType > coordsParent)
        return invalid(error, "Unknown coordinate type");
    const auto bounds = extentsOf(*target(call, userData), coordType);
    return sendReply(call, [&](sd_bus_message* m) { return appendRectangle(m, bounds); });
}

// The position is the top-left corner of the same extents that GetExtents sends.
int getPosition(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    uint32_t coordType = 0;
    if (const auto r = sd_bus_message_read(call, "u", &coordType); r < 0)
        return r;
    if (coordType > coordsParent)
        return invalid(error, "Unknown coordinate type");
    const auto bounds = extentsOf(*target(call, userData), coordType);
    return sd_bus_reply_method_return(call, "ii", bounds.getX(), bounds.getY());
}

// Only the size is taken, so using the parent-relative bounds gives the same answer as the screen
// bounds would, and no coordinate type is needed.
int getSize(sd_bus_message* call, void* userData, sd_bus_error*)
{
    const auto bounds = target(call, userData)->getComponent().getBounds();
    return sd_bus_reply_method_return(call, "ii", bounds.getWidth(), bounds.getHeight());
}

int getLayer(sd_bus_message* call, void* userData, sd_bus_error*)
{
    // Components on the desktop report the window layer; every other component the widget layer.
    const bool window = target(call, userData)->getComponent().isOnDesktop();
    return sd_bus_reply_method_return(call, "u", window ? layerWindow : layerWidget);
}

// Always answers 0.
int getZOrder(sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "n", int16_t{0});
}

// Reports true only if the handler could take focus, was in the tree, and actually has it after
// grabFocus; an unfocusable one is never asked to grab.
int grabFocus(sd_bus_message* call, void* userData, sd_bus_error*)
{
    auto& handler = *target(call, userData);
    const bool focusable = handler.getCurrentState().isFocusable() && isInTree(handler);
    if (focusable)
        handler.grabFocus();
    return sd_bus_reply_method_return(call, "b", focusable && handler.hasFocus(false) ? 1 : 0);
}

// Component's alpha, widened to the double that AT-SPI's GetAlpha returns.
int getAlpha(sd_bus_message* call, void* userData, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "d",
                                      static_cast<double>(target(call, userData)->getComponent().getAlpha()));
}

// Moving and sizing from outside is not offered: the panel's layout is fixed.
int refuse(sd_bus_message* call, void*, sd_bus_error*)
{
    // SetExtents, SetPosition and SetSize all come here and are answered false without reading
    // their arguments.
    return sd_bus_reply_method_return(call, "b", 0);
}

const sd_bus_vtable componentTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Contains", "iiu", "b", contains, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAccessibleAtPoint", "iiu", "(so)", accessibleAtPoint, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", getExtents, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetPosition", "u", "ii", getPosition, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetSize", "", "ii", getSize, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLayer", "", "u", getLayer, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetMDIZOrder", "", "n", getZOrder, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GrabFocus", "", "b", grabFocus, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAlpha", "", "d", getAlpha, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetExtents", "iiiiu", "b", refuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "iiu", "b", refuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetSize", "ii", "b", refuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

// ---------------------------------------------------------------- Action

int actionProperty(sd_bus*, const char* path, const char*, const char*, sd_bus_message* m, void* userData,
                   sd_bus_error* error)
{
    // NActions counts the actions that actionsOf lists now; it can differ from call to call as the
    // control's state changes.
    const auto* handler = bridgeOf(userData).handlerAt(path);
    if (handler == nullptr)
        return gone(error);
    return sd_bus_message_append(m, "i", static_cast<int32_t>(actionsOf(*handler).size()));
}

// Reads the index argument and finds the action it names.
int actionAt(sd_bus_message* call, void* userData, sd_bus_error* error, ActionEntry& entry)
{
    // Returns 0 and fills entry when the index names an action, otherwise a negative error.
    // Example: with two actions, index 2 fails and index 1 gives the second.
    int32_t index = 0;
    if (const auto r = sd_bus_message_read(call, "i", &index); r < 0)
        return r;
    const auto actions = actionsOf(*target(call, userData));
    if (index < 0 || index >= static_cast<int32_t>(actions.size()))
        return invalid(error, "No action at that index");
    entry = actions[static_cast<size_t>(index)];
    return 0;
}

int getActionName(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    ActionEntry entry{};
    if (const auto r = actionAt(call, userData, error, entry); r < 0)
        return r;
    return sd_bus_reply_method_return(call, "s", entry.name);
}

int getActionDescription(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    ActionEntry entry{};
    if (const auto r = actionAt(call, userData, error, entry); r < 0)
        return r;
    return sd_bus_reply_method_return(call, "s", entry.description);
}

// The action is looked up so a bad index still fails, but every action reports an empty key
// binding, as GetActions does.
int getKeyBinding(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    ActionEntry entry{};
    if (const auto r = actionAt(call, userData, error, entry); r < 0)
        return r;
    return sd_bus_reply_method_return(call, "s", "");
}

int getActions(sd_bus_message* call, void* userData, sd_bus_error*)
{
    // Each action goes out as (name, description, key binding), with an empty key binding.
    const auto actions = actionsOf(*target(call, userData));
    return sendReply(call,
                     [&](sd_bus_message* m)
                     {
                         return appendArray(m, "(sss)", actions,
                                            [m](const auto& entry) {
                                                return sd_bus_message_append(m, "(sss)", entry.name,
                                                                             entry.description, "");
                                            });
                     });
}

// The reply true means the action was queued, not that it has run; false comes only for a disabled
// component or one outside the tree.
int doAction(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    ActionEntry entry{};
    if (const auto r = actionAt(call, userData, error, entry); r < 0)
        return r;
    // What the mouse cannot reach (disabled, or under the veil) a screen
    // reader cannot work either.
    auto& handler = *target(call, userData);
    if (!handler.getComponent().isEnabled() || !isInTree(handler))
        return sd_bus_reply_method_return(call, "b", 0);
    // After the reply, from the message loop: an action may open a menu,
    // hide the window or end the program, none of which belongs inside the
    // bus's dispatch.
    juce::Component::SafePointer<juce::Component> component{&handler.getComponent()};
    // The SafePointer turns null if the component is deleted before the message loop gets here,
    // and the handler is fetched again then, so a deleted component or handler is skipped.
    juce::MessageManager::callAsync(
        [component, type = entry.type]
        {
            if (component != nullptr)
                if (auto* handler = component->getAccessibilityHandler())
                    handler->getActions().invoke(type);
        });
    return sd_bus_reply_method_return(call, "b", 1);
}

const sd_bus_vtable actionTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("NActions", "i", actionProperty, 0, 0),
    SD_BUS_METHOD("GetDescription", "i", "s", getActionDescription, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetName", "i", "s", getActionName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLocalizedName", "i", "s", getActionName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetKeyBinding", "i", "s", getKeyBinding, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetActions", "", "a(sss)", getActions, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("DoAction", "i", "b", doAction, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

// ---------------------------------------------------------------- Value

int valueProperty(sd_bus*, const char* path, const char*, const char* property, sd_bus_message* m,
                  void* userData, sd_bus_error* error)
{
    // Fails as gone both when the object has vanished and when its handler has no value interface,
    // although find only accepted handlers that offerValue approved.
    const auto* handler = bridgeOf(userData).handlerAt(path);
    if (handler == nullptr || handler->getValueInterface() == nullptr)
        return gone(error);
    const auto& value = *handler->getValueInterface();
    const auto range = value.getRange();
    const juce::String name(property);
    if (name == "MinimumValue")
        return sd_bus_message_append(m, "d", range.getMinimumValue());
    if (name == "MaximumValue")
        return sd_bus_message_append(m, "d", range.getMaximumValue());
    if (name == "MinimumIncrement")
        return sd_bus_message_append(m, "d", range.getInterval());
    if (name == "Text")
        return sd_bus_message_append(m, "s", value.getCurrentValueAsString().toRawUTF8());
    // CurrentValue is the one property left after the four names above.
    return sd_bus_message_append(m, "d", value.getCurrentValue());
}

// Set as the keys set it: the control's own value interface, which for a
// slider notifies its listeners at once, so the device hears the change.
int setCurrentValue(sd_bus*, const char* path, const char*, const char*, sd_bus_message* m, void* userData,
                    sd_bus_error* error)
{
    // The order matters: read, find the handler, refuse read-only, disabled or out-of-tree
    // controls, refuse non-finite numbers, then clamp.
    double wanted = 0;
    if (const auto r = sd_bus_message_read(m, "d", &wanted); r < 0)
        return r;
    auto* handler = bridgeOf(userData).handlerAt(path);
    if (handler == nullptr || handler->getValueInterface() == nullptr)
        return gone(error);
    auto& value = *handler->getValueInterface();
    if (value.isReadOnly() || !handler->getComponent().isEnabled() || !isInTree(*handler))
        return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "The value cannot be changed now");
    // Without this check NaN would pass the clamp below, since every comparison with NaN is false,
    // and reach setValue as it is.
    if (!std::isfinite(wanted))
        return invalid(error, "Not a number");
    // Clamps into the range. Example: for a range of 0 to 10, 12 is set as 10, -3 as 0, and 4.5
    // stays 4.5.
    value.setValue(value.getRange().getMinimumValue() > wanted   ? value.getRange().getMinimumValue()
                   : value.getRange().getMaximumValue() < wanted ? value.getRange().getMaximumValue()
                                                                 : wanted);
    return 0;
}

const sd_bus_vtable valueTable[] = {SD_BUS_VTABLE_START(0),
                                    SD_BUS_PROPERTY("MinimumValue", "d", valueProperty, 0, 0),
                                    SD_BUS_PROPERTY("MaximumValue", "d", valueProperty, 0, 0),
                                    SD_BUS_PROPERTY("MinimumIncrement", "d", valueProperty, 0, 0),
                                    SD_BUS_PROPERTY("Text", "s", valueProperty, 0, 0),
                                    SD_BUS_WRITABLE_PROPERTY("CurrentValue", "d", valueProperty,
                                                             setCurrentValue, 0, SD_BUS_VTABLE_UNPRIVILEGED),
                                    SD_BUS_VTABLE_END};

// ---------------------------------------------------------------- Text

// AT-SPI's text boundaries and granularities.
constexpr uint32_t boundaryChar = 0, boundaryWordStart = 1, boundaryWordEnd = 2;
// Names for the boundary and granularity numbers that the Text calls compare against; any other
// in-range number means the whole text.
constexpr uint32_t granularityChar = 0, granularityWord = 1;

// A snapshot of a handler's text, caret offset and selection taken at one moment, so each call
// answers from a single reading.
struct TextView
{
    juce::String text;
    int caret = 0;
    juce::Range<int> selection;
};

// The text always comes from textOf; caret and selection come only from a text interface and
// otherwise stay at 0 and an empty range.
TextView viewOf(const Handler& handler)
{
    TextView view;
    view.text = textOf(handler);
    if (const auto* text = handler.getTextInterface())
    {
        view.caret = text->getTextInsertionOffset();
        view.selection = text->getSelection();
    }
    return view;
}

// The run of characters that are not spaces around offset; the texts here
// are short (numbers, a word or two), so lines and sentences are the text.
juce::Range<int> wordAround(const juce::String& text, int offset)
{
    // Walks back to the start of the non-space run, forward to its end, then over the spaces that
    // follow. Example: in "12 dB" at offset 1 the range is 0 to 3, "12 ".
    int start = offset, end = offset;
    while (start > 0 && !juce::CharacterFunctions::isWhitespace(text[start - 1]))
        --start;
    while (end < text.length() && !juce::CharacterFunctions::isWhitespace(text[end]))
        ++end;
    while (end < text.length() && juce::CharacterFunctions::isWhitespace(text[end]))
        ++end;
    return {start, end};
}

// The offset is clamped into 0 to the length first. Characters give one character, or an empty
// range at the end of the text; words give wordAround; anything else gives the whole text.
juce::Range<int> unitAt(const juce::String& text, int offset, bool characters, bool words)
{
    offset = juce::jlimit(0, text.length(), offset);
    if (characters)
        return offset < text.length() ? juce::Range<int>{offset, offset + 1}
                                      : juce::Range<int>{offset, offset};
    if (words)
        return wordAround(text, offset);
    return {0, text.length()};
}

// An end below zero or past the text means the end of the text; start is clamped into 0 to end.
// Example: for "hello", (2, -1) gives 2 to 5, and (7, 3) gives the empty range 3 to 3.
juce::Range<int> clampRange(const juce::String& text, int start, int end)
{
    if (end < 0 || end > text.length())
        end = text.length();
    return {juce::jlimit(0, end, start), end};
}

// Replies with the substring and its start and end offsets, the (s, i, i) shape that the offset
// calls share.
int replyTextRange(sd_bus_message* call, const juce::String& text, juce::Range<int> range)
{
    return sd_bus_reply_method_return(call, "sii",
                                      text.substring(range.getStart(), range.getEnd()).toRawUTF8(),
                                      range.getStart(), range.getEnd());
}

int textProperty(sd_bus*, const char* path, const char*, const char* property, sd_bus_message* m,
                 void* userData, sd_bus_error* error)
{
    // Both Text properties read one snapshot; CaretOffset is the property left when the name is
    // not CharacterCount.
    const auto* handler = bridgeOf(userData).handlerAt(path);
    if (handler == nullptr)
        return gone(error);
    const auto view = viewOf(*handler);
    if (juce::String(property) == "CharacterCount")
        return sd_bus_message_append(m, "i", view.text.length());
    return sd_bus_message_append(m, "i", view.caret);
}

int getText(sd_bus_message* call, void* userData, sd_bus_error*)
{
    // Start and end are clamped by clampRange, so an end of -1 returns the text from start to its
    // end.
    int32_t start = 0, end = 0;
    if (const auto r = sd_bus_message_read(call, "ii", &start, &end); r < 0)
        return r;
    const auto text = textOf(*target(call, userData));
    const auto range = clampRange(text, start, end);
    return sd_bus_reply_method_return(call, "s",
                                      text.substring(range.getStart(), range.getEnd()).toRawUTF8());
}

// direction 0 returns the unit at the offset, -1 the one before it, +1 the one after. Example: in
// "12 dB" by words at offset 1, the unit is "12 " (0 to 3); before it comes the empty range at 0,
// after it "dB" (3 to 5).
template <int direction> int textAtBoundary(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    int32_t offset = 0;
    uint32_t boundary = 0;
    if (const auto r = sd_bus_message_read(call, "iu", &offset, &boundary); r < 0)
        return r;
    // Boundary numbers 0 to 6 are accepted; those not matched below as characters or words take
    // the whole text, as the texts are short.
    if (boundary > 6)
        return invalid(error, "Unknown boundary type");
    const auto text = textOf(*target(call, userData));
    const bool chars = boundary == boundaryChar;
    const bool words = boundary == boundaryWordStart || boundary == boundaryWordEnd;
    auto range = unitAt(text, offset, chars, words);
    if (direction < 0)
        range =
            range.getStart() > 0 ? unitAt(text, range.getStart() - 1, chars, words) : juce::Range<int>{0, 0};
    else if (direction > 0)
        range = range.getEnd() < text.length() && range.getEnd() > range.getStart()
                    ? unitAt(text, range.getEnd(), chars, words)
                    : juce::Range<int>{text.length(), text.length()};
    return replyTextRange(call, text, range);
}

int getStringAtOffset(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    int32_t offset = 0;
    uint32_t granularity = 0;
    if (const auto r = sd_bus_message_read(call, "iu", &offset, &granularity); r < 0)
        return r;
    // Granularities up to 4 are accepted; other than characters and words, each returns the whole
    // text.
    if (granularity > 4)
        return invalid(error, "Unknown granularity");
    const auto text = textOf(*target(call, userData));
    return replyTextRange(
        call, text, unitAt(text, offset, granularity == granularityChar, granularity == granularityWord));
}

// Replies with the character at offset as a number, or 0 for an offset outside the text.
int getCharacterAtOffset(sd_bus_message* call, void* userData, sd_bus_error*)
{
    int32_t offset = 0;
    if (const auto r = sd_bus_message_read(call, "i", &offset); r < 0)
        return r;
    const auto text = textOf(*target(call, userData));
    const int32_t character = offset >= 0 && offset < text.length() ? static_cast<int32_t>(text[offset]) : 0;
    return sd_bus_reply_method_return(call, "i", character);
}

int getNSelections(sd_bus_message* call, void* userData, sd_bus_error*)
{
    // A handler has at most one selection: 1 when it is not empty, 0 otherwise.
    return sd_bus_reply_method_return(call, "i", viewOf(*target(call, userData)).selection.isEmpty() ? 0 : 1);
}

int getSelection(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    int32_t index = 0;
    if (const auto r = sd_bus_message_read(call, "i", &index); r < 0)
        return r;
    const auto selection = viewOf(*target(call, userData)).selection;
    // Only index 0 exists, and only while the selection is not empty.
    if (index != 0 || selection.isEmpty())
        return invalid(error, "No selection at that index");
    return sd_bus_reply_method_return(call, "ii", selection.getStart(), selection.getEnd());
}

// Selecting and moving the caret work where the control has text of its own.
bool select(Handler& handler, juce::Range<int> range)
{
    // Clamps both ends into 0 to the control's character count and sets them as they are; returns
    // false when there is no text interface to set.
    auto* text = handler.getTextInterface();
    if (text == nullptr)
        return false;
    const auto length = text->getTotalNumCharacters();
    text->setSelection({juce::jlimit(0, length, range.getStart()), juce::jlimit(0, length, range.getEnd())});
    return true;
}

// Only index 0 can be set; any other is an invalid argument.
int setSelection(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    int32_t index = 0, start = 0, end = 0;
    if (const auto r = sd_bus_message_read(call, "iii", &index, &start, &end); r < 0)
        return r;
    if (index != 0)
        return invalid(error, "Only one selection");
    return sd_bus_reply_method_return(call, "b", select(*target(call, userData), {start, end}) ? 1 : 0);
}

// Adding replaces the one selection, as a handler can hold only one.
int addSelection(sd_bus_message* call, void* userData, sd_bus_error*)
{
    int32_t start = 0, end = 0;
    if (const auto r = sd_bus_message_read(call, "ii", &start, &end); r < 0)
        return r;
    return sd_bus_reply_method_return(call, "b", select(*target(call, userData), {start, end}) ? 1 : 0);
}

// Removing leaves an empty selection at the caret, which is taken before the selection changes.
int removeSelection(sd_bus_message* call, void* userData, sd_bus_error*)
{
    int32_t index = 0;
    if (const auto r = sd_bus_message_read(call, "i", &index); r < 0)
        return r;
    auto& handler = *target(call, userData);
    const auto caret = viewOf(handler).caret;
    return sd_bus_reply_method_return(call, "b", index == 0 && select(handler, {caret, caret}) ? 1 : 0);
}

// The caret is moved by setting an empty selection at the offset.
int setCaretOffset(sd_bus_message* call, void* userData, sd_bus_error*)
{
    int32_t offset = 0;
    if (const auto r = sd_bus_message_read(call, "i", &offset); r < 0)
        return r;
    return sd_bus_reply_method_return(call, "b", select(*target(call, userData), {offset, offset}) ? 1 : 0);
}

// getTextBounds gives screen positions, so the shift by (whole's origin minus the component's
// screen position) moves them into the requested system. Example: component at screen (100, 50) in
// a window at (80, 40), window coordinates: the shift is (-80, -40), so a character at screen
// (110, 55) is sent as (30, 15).
juce::Rectangle<int> rangeExtents(const Handler& handler, juce::Range<int> range, uint32_t coordType)
{
    auto whole = extentsOf(handler, coordType);
    const auto* text = handler.getTextInterface();
    // A handler without a text interface answers with its whole extents for any range.
    if (text == nullptr)
        return whole;
    const auto onScreen = text->getTextBounds(range).getBounds();
    return onScreen + (whole.getPosition() - handler.getComponent().getScreenPosition());
}

int replyBox(sd_bus_message* call, juce::Rectangle<int> box)
{
    // Sends the four numbers unwrapped, the shape the extents calls of Text use, not Component's
    // (iiii) struct.
    return sd_bus_reply_method_return(call, "iiii", box.getX(), box.getY(), box.getWidth(), box.getHeight());
}

int getCharacterExtents(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    int32_t offset = 0;
    uint32_t coordType = 0;
    if (const auto r = sd_bus_message_read(call, "iu", &offset, &coordType); r < 0)
        return r;
    if (coordType > coordsParent)
        return invalid(error, "Unknown coordinate type");
    // One character is the range from offset to offset + 1.
    return replyBox(call, rangeExtents(*target(call, userData), {offset, offset + 1}, coordType));
}

int getRangeExtents(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    int32_t start = 0, end = 0;
    uint32_t coordType = 0;
    if (const auto r = sd_bus_message_read(call, "iiu", &start, &end, &coordType); r < 0)
        return r;
    if (coordType > coordsParent)
        return invalid(error, "Unknown coordinate type");
    // jmax turns an end before start into an empty range at start.
    return replyBox(call, rangeExtents(*target(call, userData), {start, juce::jmax(start, end)}, coordType));
}

int getOffsetAtPoint(sd_bus_message* call, void* userData, sd_bus_error* error)
{
    int32_t x = 0, y = 0;
    uint32_t coordType = 0;
    if (const auto r = sd_bus_message_read(call, "iiu", &x, &y, &coordType); r < 0)
        return r;
    if (coordType > coordsParent)
        return invalid(error, "Unknown coordinate type");
    // Replies -1 when there is no text interface or the point falls outside the component on
    // screen; otherwise the text interface maps the screen point to an offset.
    const auto& handler = *target(call, userData);
    const auto* text = handler.getTextInterface();
    const auto screen = toScreen(handler, x, y, coordType);
    if (text == nullptr || !handler.getComponent().getScreenBounds().contains(screen))
        return sd_bus_reply_method_return(call, "i", -1);
    return sd_bus_reply_method_return(call, "i", text->getOffsetAtPoint(screen));
}

// The text has no attributes: one run, the whole of it, with none.
int replyPlainRun(sd_bus_message* call, const Handler& handler)
{
    // The run always covers 0 to the text's length, whatever offset was asked about.
    const auto length = textOf(handler).length();
    return sendReply(call,
                     [&](sd_bus_message* m)
                     {
                         if (const auto r = appendStringMap(m, {}); r < 0)
                             return r;
                         return sd_bus_message_append(m, "ii", 0, length);
                     });
}

int getTextAttributes(sd_bus_message* call, void* userData, sd_bus_error*)
{
    // The offset is read and then not used: every offset lies in the one run.
    int32_t offset = 0;
    if (const auto r = sd_bus_message_read(call, "i", &offset); r < 0)
        return r;
    return replyPlainRun(call, *target(call, userData));
}

int getAttributeRun(sd_bus_message* call, void* userData, sd_bus_error*)
{
    int32_t offset = 0;
    // The flag is read into an int, since sd-bus reads a boolean as an int.
    int includeDefaults = 0;
    if (const auto r = sd_bus_message_read(call, "ib", &offset, &includeDefaults); r < 0)
        return r;
    return replyPlainRun(call, *target(call, userData));
}

// Every attribute name at every offset gives an empty value.
int getAttributeValue(sd_bus_message* call, void*, sd_bus_error*)
{
    int32_t offset = 0;
    const char* name = nullptr;
    if (const auto r = sd_bus_message_read(call, "is", &offset, &name); r < 0)
        return r;
    return sd_bus_reply_method_return(call, "s", "");
}

// Both GetDefaultAttributes and GetDefaultAttributeSet reply with an empty dictionary.
int getDefaultAttributes(sd_bus_message* call, void*, sd_bus_error*)
{
    return sendReply(call, [](sd_bus_message* m) { return appendStringMap(m, {}); });
}

const sd_bus_vtable textTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("CharacterCount", "i", textProperty, 0, 0),
    SD_BUS_PROPERTY("CaretOffset", "i", textProperty, 0, 0),
    SD_BUS_METHOD("GetText", "ii", "s", getText, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetStringAtOffset", "iu", "sii", getStringAtOffset, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetTextAtOffset", "iu", "sii", textAtBoundary<0>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetTextBeforeOffset", "iu", "sii", textAtBoundary<-1>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetTextAfterOffset", "iu", "sii", textAtBoundary<1>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetCharacterAtOffset", "i", "i", getCharacterAtOffset, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetCaretOffset", "i", "b", setCaretOffset, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetNSelections", "", "i", getNSelections, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetSelection", "i", "ii", getSelection, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AddSelection", "ii", "b", addSelection, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RemoveSelection", "i", "b", removeSelection, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetSelection", "iii", "b", setSelection, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetCharacterExtents", "iu", "iiii", getCharacterExtents, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRangeExtents", "iiu", "iiii", getRangeExtents, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetOffsetAtPoint", "iiu", "i", getOffsetAtPoint, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAttributes", "i", "a{ss}ii", getTextAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAttributeRun", "ib", "a{ss}ii", getAttributeRun, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAttributeValue", "is", "s", getAttributeValue, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetDefaultAttributes", "", "a{ss}", getDefaultAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetDefaultAttributeSet", "", "a{ss}", getDefaultAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

// ---------------------------------------------------------------- EditableText

// Edits go through the control's text interface, as typing would end up.
bool edit(Handler& handler, const std::function<juce::String(const juce::String&)>& change)
{
    // Read-only or text-less handlers refuse; otherwise the whole text is read, change builds the
    // new text from it, and the result replaces all of it in one setText.
    auto* text = handler.getTextInterface();
    if (text == nullptr || text->isReadOnly())
        return false;
    const auto before = text->getText({0, text->getTotalNumCharacters()});
    text->setText(change(before));
    return true;
}

// The position is clamped into the text. Example: inserting "x" at 10 into "abc" appends it,
// giving "abcx".
bool insert(Handler& handler, int position, const juce::String& piece)
{
    return edit(handler,
                [&](const juce::String& before)
                {
                    const auto at = juce::jlimit(0, before.length(), position);
                    return before.substring(0, at) + piece + before.substring(at);
                });
}

// Cuts range out of text; callers pass a range already clamped by clampRange.
juce::String withoutRange(const juce::String& text, juce::Range<int> range)
{
    return text.substring(0, range.getStart()) + text.substring(range.getEnd());
}

// Replaces the whole text with the UTF-8 string given; false when the handler cannot be edited.
int setTextContents(sd_bus_message* call, void* userData, sd_bus_error*)
{
    const char* contents = nullptr;
    if (const auto r = sd_bus_message_read(call, "s", &contents); r < 0)
        return r;
    const bool done =
        edit(*target(call, userData), [&](const juce::String&) { return juce::String::fromUTF8(contents); });
    return sd_bus_reply_method_return(call, "b", done ? 1 : 0);
}

int insertText(sd_bus_message* call, void* userData, sd_bus_error*)
{
    int32_t position = 0, length = 0;
    const char* inserted = nullptr;
    if (const auto r = sd_bus_message_read(call, "isi", &position, &inserted, &length); r < 0)
        return r;
    // A length below zero or at least the piece's length keeps the whole piece; otherwise the
    // piece is cut to that many characters. Example: "abc" with length 2 inserts "ab".
    auto piece = juce::String::fromUTF8(inserted);
    if (length >= 0 && length < piece.length())
        piece = piece.substring(0, length);
    return sd_bus_reply_method_return(call, "b", insert(*target(call, userData), position, piece) ? 1 : 0);
}

int deleteText(sd_bus_message* call, void* userData, sd_bus_error*)
{
    int32_t start = 0, end = 0;
    if (const auto r = sd_bus_message_read(call, "ii", &start, &end); r < 0)
        return r;
    // An end of -1 deletes from start to the end of the text, through clampRange.
    const bool done = edit(*target(call, userData), [&](const juce::String& before)
                           { return withoutRange(before, clampRange(before, start, end)); });
    return sd_bus_reply_method_return(call, "b", done ? 1 : 0);
}

int copyText(sd_bus_message* call, void* userData, sd_bus_error*)
{
    int32_t start = 0, end = 0;
    if (const auto r = sd_bus_message_read(call, "ii", &start, &end); r < 0)
        return r;
    // Copying needs only the text, so it works on read-only controls too, and the reply is empty.
    const auto text = textOf(*target(call, userData));
    const auto range = clampRange(text, start, end);
    juce::SystemClipboard::copyTextToClipboard(text.substring(range.getStart(), range.getEnd()));
    return sd_bus_reply_method_return(call, "");
}

int cutText(sd_bus_message* call, void* userData, sd_bus_error*)
{
    int32_t start = 0, end = 0;
    if (const auto r = sd_bus_message_read(call, "ii", &start, &end); r < 0)
        return r;
    // The copy happens inside the change, so nothing reaches the clipboard when edit refuses a
    // read-only or text-less control.
    const bool done = edit(*target(call, userData),
                           [&](const juce::String& before)
                           {
                               const auto range = clampRange(before, start, end);
                               juce::SystemClipboard::copyTextToClipboard(
                                   before.substring(range.getStart(), range.getEnd()));
                               return withoutRange(before, range);
                           });
    return sd_bus_reply_method_return(call, "b", done ? 1 : 0);
}

int pasteText(sd_bus_message* call, void* userData, sd_bus_error*)
{
    int32_t position = 0;
    if (const auto r = sd_bus_message_read(call, "i", &position); r < 0)
        return r;
    // The clipboard's text is inserted at the clamped position; the result is false when the
    // control cannot be edited.
    const auto piece = juce::SystemClipboard::getTextFromClipboard();
    return sd_bus_reply_method_return(call, "b", insert(*target(call, userData), position, piece) ? 1 : 0);
}

const sd_bus_vtable editableTextTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("SetTextContents", "s", "b", setTextContents, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("InsertText", "isi", "b", insertText, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("CopyText", "ii", "", copyText, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("CutText", "ii", "b", cutText, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("DeleteText", "ii", "b", deleteText, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PasteText", "i", "b", pasteText, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

// ---------------------------------------------------------------- Cache

// Clients ask for a bulk copy of the tree first; there is none to give, so
// they ask each object, which is always current.
int getItems(sd_bus_message* call, void*, sd_bus_error*)
{
    // An empty array: the 0 is its element count, so clients fall back to asking each object.
    return sd_bus_reply_method_return(call, "a((so)(so)(so)iiassusau)", 0);
}

const sd_bus_vtable cacheTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", getItems, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};
} // namespace

// Registers each interface as a fallback vtable under pathPrefix with its find callback, then the
// Cache object at its fixed path, and returns the slots in that order; an empty vector means a
// registration failed.
std::vector<Slot> exportAtspiInterfaces(AtspiBridge& bridge)
{
    struct Export
    {
        const char* interface;
        const sd_bus_vtable* table;
        sd_bus_object_find_t find;
    };
    const Export exports[]{
        {"org.a11y.atspi.Accessible", accessibleTable, findAccessible},
        {"org.a11y.atspi.Application", applicationTable, findApplication},
        {"org.a11y.atspi.Component", componentTable, findOffering<always>},
        {"org.a11y.atspi.Action", actionTable, findOffering<offersAction>},
        {"org.a11y.atspi.Value", valueTable, findOffering<offersValue>},
        {"org.a11y.atspi.Text", textTable, findOffering<offersText>},
        {"org.a11y.atspi.EditableText", editableTextTable, findOffering<offersEditableText>},
    };

    std::vector<Slot> slots;
    auto* bus = bridge.bus().get();
    for (const auto& e : exports)
    {
        sd_bus_slot* slot = nullptr;
        // On the first failure the slots gathered so far are dropped with the local vector and the
        // empty result is returned.
        if (sd_bus_add_fallback_vtable(bus, &slot, pathPrefix, e.interface, e.table, e.find, &bridge) < 0)
            return {};
        slots.emplace_back(slot);
    }
    slots.push_back(
        bridge.bus().addObject("/org/a11y/atspi/cache", "org.a11y.atspi.Cache", cacheTable, &bridge));
    // addObject's slot is tested for null, as its failure sign, before the whole list is returned.
    if (slots.back() == nullptr)
        return {};
    return slots;
}
} // namespace q5::dbus
