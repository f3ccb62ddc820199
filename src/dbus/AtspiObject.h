#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <vector>

// How one of the framework's accessibility handlers looks to AT-SPI 2: its
// object path, role, states and which interfaces it offers. Nothing here is
// stored about a control; every answer is read from its handler when asked.
namespace q5::dbus::atspi
{
constexpr const char* pathPrefix = "/org/a11y/atspi/accessible";
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* nullPath = "/org/a11y/atspi/null";

// AT-SPI's role numbers (AtspiRole), those the framework's roles map to.
enum Role : uint32_t
{
    roleColumnHeader = 10,
    roleComboBox = 11,
    roleDialog = 16,
    roleFiller = 20,
    roleFrame = 23,
    roleImage = 27,
    roleLabel = 29,
    roleList = 31,
    roleListItem = 32,
    roleMenuBar = 34,
    roleMenuItem = 35,
    rolePanel = 39,
    rolePopupMenu = 41,
    roleProgressBar = 42,
    rolePushButton = 43,
    roleRadioButton = 44,
    roleScrollBar = 48,
    roleSlider = 51,
    roleTable = 55,
    roleTableCell = 56,
    roleToggleButton = 62,
    roleToolTip = 64,
    roleTree = 65,
    roleWindow = 69,
    roleApplication = 75,
    roleEntry = 79,
    roleLink = 88,
    roleTableRow = 90,
    roleTreeItem = 91,
};

// AT-SPI's state numbers (AtspiStateType); a set is a 64-bit mask of them.
enum State : uint32_t
{
    stateActive = 1,
    stateChecked = 4,
    stateCollapsed = 5,
    stateEditable = 7,
    stateEnabled = 8,
    stateExpandable = 9,
    stateExpanded = 10,
    stateFocusable = 11,
    stateFocused = 12,
    stateMultiSelectable = 18,
    stateSelectable = 22,
    stateSelected = 23,
    stateSensitive = 24,
    stateShowing = 25,
    stateSingleLine = 26,
    stateVisible = 30,
    stateCheckable = 41,
    stateReadOnly = 43,
};

using StateSet = uint64_t;
constexpr StateSet bit(State s)
{
    return StateSet{1} << s;
}
// The names AT-SPI's state-changed events carry.
const char* stateName(State s);
// Every state the bridge reports, for walking a set.
const std::vector<State>& reportedStates();

// The handler's title; a window without one goes by the name in its title bar.
juce::String nameOf(const juce::AccessibilityHandler& handler);
uint32_t roleOf(const juce::AccessibilityHandler& handler);
// AT-SPI's name of the role, "unknown" for one the bridge never reports.
const char* roleName(uint32_t role);
// Every role the bridge reports.
std::vector<uint32_t> reportedRoles();

// The tree as clients walk it: the framework's, from the program's windows
// down. While a component is modal the framework reports everything else in
// its window as blocked, and so would list nothing in that window; there the
// modal component stands as the window's child, as a dialog would.
std::vector<juce::AccessibilityHandler*> childrenOf(const juce::AccessibilityHandler* handler);
// nullptr for a window: its parent is the application.
const juce::AccessibilityHandler* parentOf(const juce::AccessibilityHandler& handler);

// Whether the handler is part of the tree a screen reader walks: listed
// among its parent's children, all the way up to a window. A control the
// panel keeps out of that tree (under the veil) is neither sensitive nor
// showing, even if it is enabled and on screen.
bool isInTree(const juce::AccessibilityHandler& handler);
StateSet statesOf(const juce::AccessibilityHandler& handler);

// Interfaces beyond Accessible and Component.
bool offersValue(const juce::AccessibilityHandler& handler);
bool offersText(const juce::AccessibilityHandler& handler);
bool offersEditableText(const juce::AccessibilityHandler& handler);
bool offersAction(const juce::AccessibilityHandler& handler);
juce::StringArray interfacesOf(const juce::AccessibilityHandler& handler);

// The text a Text interface reads: the handler's own text, or for a
// read-out its shown value or title.
juce::String textOf(const juce::AccessibilityHandler& handler);

// The framework's actions as AT-SPI numbers them: index to type and name.
struct ActionEntry
{
    juce::AccessibilityActionType type;
    const char* name;
    const char* description;
};
std::vector<ActionEntry> actionsOf(const juce::AccessibilityHandler& handler);

// The windows of this program the tree starts from: each top-level window
// on the desktop with a handler.
std::vector<juce::AccessibilityHandler*> topLevelHandlers();

// Object paths for handlers. A handler is named by its component, which
// keeps a number for as long as it lives; a path whose component is gone
// finds nothing.
class ObjectPaths
{
public:
    juce::String pathOf(const juce::AccessibilityHandler* handler);
    // nullptr for the root, an unknown path or a component that is gone.
    juce::AccessibilityHandler* find(const char* path);
    static bool isRoot(const char* path);

private:
    std::map<int, juce::Component::SafePointer<juce::Component>> byNumber;
    int next = 1;
};
} // namespace q5::dbus::atspi
