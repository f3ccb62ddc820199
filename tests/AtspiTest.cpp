// The AT-SPI bridge's own bookkeeping, without a bus: which events the
// clients' registrations ask for, and the role and state tables checked
// against AT-SPI's own library.

#include "dbus/AtspiListeners.h"
#include "dbus/AtspiObject.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using q5::dbus::atspi::EventListeners;

namespace
{
struct Event
{
    const char *category, *member, *detail;
};

constexpr Event stateFocused{"object", "state-changed", "focused"};
constexpr Event stateChecked{"object", "state-changed", "checked"};
constexpr Event valueChanged{"object", "property-change", "accessible-value"};
constexpr Event nameChanged{"object", "property-change", "accessible-name"};
constexpr Event textInserted{"object", "text-changed", "insert"};
constexpr Event focus{"focus", "focus", ""};
constexpr Event activated{"window", "activate", ""};
} // namespace

TEST(AtspiListeners, ARegistrationCoversItsKindAndEverythingUnderIt)
{
    struct Case
    {
        const char* registered;
        std::vector<Event> wanted, notWanted;
    };
    const Case cases[]{
        {"object:state-changed:focused", {stateFocused}, {stateChecked, valueChanged, focus}},
        {"object:state-changed", {stateFocused, stateChecked}, {valueChanged, textInserted}},
        {"object:state-changed:", {stateFocused, stateChecked}, {valueChanged}},
        {"object:", {stateChecked, valueChanged, nameChanged, textInserted}, {focus, activated}},
        {"object:property-change:accessible-value", {valueChanged}, {nameChanged, stateFocused}},
        {"focus:", {focus}, {stateFocused, activated}},
        {"window:activate", {activated}, {focus, stateFocused}},
        {"", {stateFocused, valueChanged, focus, activated}, {}},
        // As the registry passes them on: its own spelling of the names.
        {"Object:StateChanged:Focused", {stateFocused}, {stateChecked}},
        {"Object:PropertyChange:AccessibleValue", {valueChanged}, {nameChanged}},
        {"Focus::", {focus}, {stateFocused}},
        {"Object::", {stateChecked, textInserted}, {focus}},
    };
    for (const auto& c : cases)
    {
        EventListeners listeners;
        listeners.add(":1.7", c.registered);
        for (const auto& e : c.wanted)
            EXPECT_TRUE(listeners.wants(e.category, e.member, e.detail))
                << c.registered << " should cover " << e.category << ":" << e.member << ":" << e.detail;
        for (const auto& e : c.notWanted)
            EXPECT_FALSE(listeners.wants(e.category, e.member, e.detail))
                << c.registered << " should not cover " << e.category << ":" << e.member << ":" << e.detail;
    }
}

TEST(AtspiListeners, AnyDetailOfAMemberIsWantedWhereSomeRegistrationNamesOne)
{
    EventListeners listeners;
    EXPECT_FALSE(listeners.wantsAny("object", "state-changed"));
    listeners.add(":1.7", "object:state-changed:focused");
    EXPECT_TRUE(listeners.wantsAny("object", "state-changed"));
    EXPECT_TRUE(listeners.wantsAny("object", "StateChanged"));
    EXPECT_FALSE(listeners.wantsAny("object", "text-changed"));
    EXPECT_FALSE(listeners.wantsAny("window", "activate"));
    listeners.add(":1.8", "window:");
    EXPECT_TRUE(listeners.wantsAny("window", "activate"));
    EXPECT_TRUE(listeners.wantsAny("window", "deactivate"));
}

TEST(AtspiListeners, AListenersKindsGoAsTheRegistryRemovesThem)
{
    EventListeners listeners;
    listeners.replace({{":1.7", "object:state-changed:focused"},
                       {":1.7", "object:property-change:accessible-value"},
                       {":1.8", "object:property-change:accessible-value"},
                       {":1.8", "focus:"}});
    EXPECT_FALSE(listeners.empty());

    // A kind withdrawn goes with the kinds under it, and only the
    // listener's own.
    listeners.remove(":1.7", "object:property-change");
    EXPECT_TRUE(listeners.wants("object", "property-change", "accessible-value")) << "still :1.8's";
    EXPECT_TRUE(listeners.wants("object", "state-changed", "focused"));
    // A narrower kind than the one registered takes nothing away.
    listeners.remove(":1.8", "focus:focus");
    EXPECT_TRUE(listeners.wants("focus", "focus", ""));
    // A listener that left the bus: the registry withdraws "" for it.
    listeners.remove(":1.8", "");
    EXPECT_FALSE(listeners.wants("object", "property-change", "accessible-value"));
    EXPECT_FALSE(listeners.wants("focus", "focus", ""));
    EXPECT_TRUE(listeners.wants("object", "state-changed", "focused"));
    listeners.remove(":1.7", "Object:StateChanged:Focused");
    EXPECT_TRUE(listeners.empty());

    // The registry's list replaces what was known; where it cannot tell,
    // everything is wanted.
    listeners.listenToEverything();
    EXPECT_TRUE(listeners.wants("window", "deactivate", ""));
    listeners.replace({});
    EXPECT_TRUE(listeners.empty());
    EXPECT_FALSE(listeners.wants("window", "deactivate", ""));
}

namespace
{
// at-spi2-core's client library, which clients such as screen readers use
// to read roles and states: the names it gives the numbers are the ones
// that count. Loaded at run time; the bridge itself does not link it.
class AtspiLibrary
{
public:
    AtspiLibrary() : handle(dlopen("libatspi.so.0", RTLD_NOW | RTLD_LOCAL)) {}
    ~AtspiLibrary()
    {
        if (handle != nullptr)
            dlclose(handle);
    }

    bool loaded() const
    {
        return handle != nullptr && roleGetName && release && stateType && classRef && enumValue;
    }

    std::string roleName(uint32_t role) const
    {
        auto* name = roleGetName(static_cast<int>(role));
        std::string copy = name != nullptr ? name : "";
        release(name);
        return copy;
    }

    // The state's nick in AtspiStateType, which is what state-changed
    // events carry.
    std::string stateName(uint32_t state) const
    {
        const auto* value = enumValue(classRef(stateType()), static_cast<int>(state));
        return value != nullptr && value->nick != nullptr ? value->nick : "";
    }

private:
    struct EnumValue
    {
        int value;
        const char* name;
        const char* nick;
    };

    template <typename Function> Function find(const char* symbol) const
    {
        return handle != nullptr ? reinterpret_cast<Function>(dlsym(handle, symbol)) : nullptr;
    }

    void* handle;
    char* (*roleGetName)(int) = find<char* (*)(int)>("atspi_role_get_name");
    void (*release)(void*) = find<void (*)(void*)>("g_free");
    size_t (*stateType)() = find<size_t (*)()>("atspi_state_type_get_type");
    void* (*classRef)(size_t) = find<void* (*)(size_t)>("g_type_class_ref");
    const EnumValue* (*enumValue)(void*, int) = find<const EnumValue* (*)(void*, int)>("g_enum_get_value");
};
} // namespace

TEST(AtspiTables, RolesAndStatesGoByAtspisNumbersAndNames)
{
    namespace atspi = q5::dbus::atspi;
    const AtspiLibrary library;
    ASSERT_TRUE(library.loaded()) << "libatspi.so.0 (at-spi2-core) and its functions";

    const auto roles = atspi::reportedRoles();
    EXPECT_GE(roles.size(), 29u);
    for (const auto role : roles)
        EXPECT_EQ(atspi::roleName(role), library.roleName(role)) << "role " << role;
    EXPECT_STREQ(atspi::roleName(1), "unknown") << "a role never reported";

    for (const auto state : atspi::reportedStates())
        EXPECT_EQ(atspi::stateName(state), library.stateName(state)) << "state " << state;
}
