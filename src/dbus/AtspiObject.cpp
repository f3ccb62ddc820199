/*
 * Translates the framework's accessibility handlers into AT-SPI terms: states as bits of a 64-bit
 * mask, roles with their AT-SPI names, and the interfaces, text and actions each handler offers.
 * The state and role tables are checked at compile time, which lets roleOf index roleRows by the
 * role's value and lets the name lookups scan it. The reported tree starts at the desktop's
 * top-level windows and adds a window's modal component as its child. parentOf mirrors that, so
 * isInTree, and through it statesOf, see the same shape. ObjectPaths gives each component a number
 * the first time a path is asked for and resolves paths back through that number.
 */
#include "dbus/AtspiObject.h"

namespace q5::dbus::atspi
{
namespace
{
bool isEditableText(const juce::AccessibilityHandler& handler)
{
    // A handler counts as editable text only when it has a text interface and that interface is
    // not read-only.
    const auto* text = handler.getTextInterface();
    return text != nullptr && !text->isReadOnly();
}

bool isNumericValue(const juce::AccessibilityValueInterface& value)
{
    // The framework's text-valued interface (a label's text, a button's
    // "On"/"Off") has no number behind it.
    return dynamic_cast<const juce::AccessibilityTextValueInterface*>(&value) == nullptr;
}
} // namespace

namespace
{
struct StateRow
{
    State state;
    const char* name;
};

// Each state the bridge reports and the name AT-SPI gives it.
constexpr StateRow stateRows[]{
    {stateActive, "active"},          {stateChecked, "checked"},
    {stateCollapsed, "collapsed"},    {stateEditable, "editable"},
    {stateEnabled, "enabled"},        {stateExpandable, "expandable"},
    {stateExpanded, "expanded"},      {stateFocusable, "focusable"},
    {stateFocused, "focused"},        {stateMultiSelectable, "multiselectable"},
    {stateSelectable, "selectable"},  {stateSelected, "selected"},
    {stateSensitive, "sensitive"},    {stateShowing, "showing"},
    {stateSingleLine, "single-line"}, {stateVisible, "visible"},
    {stateCheckable, "checkable"},    {stateReadOnly, "read-only"},
};

// A set is a 64-bit mask: every state has a bit of its own.
constexpr bool statesFitOneMask()
{
    // The build fails if a state's bit is out of range or two rows share a bit, since either would
    // make one state read as another in the mask.
    StateSet seen = 0;
    for (const auto& row : stateRows)
    {
        if (row.state >= 64 || (seen & bit(row.state)) != 0)
            return false;
        seen |= bit(row.state);
    }
    return true;
}
static_assert(statesFitOneMask(), "each state once, below 64");
} // namespace

const char* stateName(State s)
{
    // This is a linear scan, and a state without a row is named "invalid".
    for (const auto& row : stateRows)
        if (row.state == s)
            return row.name;
    return "invalid";
}

const std::vector<State>& reportedStates()
{
    // The list is built once, on first call, in the table's order.
    static const auto all = []
    {
        std::vector<State> states;
        for (const auto& row : stateRows)
            states.push_back(row.state);
        return states;
    }();
    return all;
}

juce::String nameOf(const juce::AccessibilityHandler& handler)
{
    const auto title = handler.getTitle();
    const auto& component = handler.getComponent();
    // Only a desktop window with an empty title falls back to its component's name; any other
    // handler reports its title, even an empty one.
    return title.isEmpty() && component.isOnDesktop() ? component.getName() : title;
}

namespace
{
using R = juce::AccessibilityRole;

struct RoleRow
{
    R from;
    Role role;
    const char* name;
};

// Each of the framework's roles, in its order, with the AT-SPI role it is
// reported as and AT-SPI's name for that role. Where the handler decides
// otherwise (roleOf), the role it takes has a row of its own too.
constexpr RoleRow roleRows[]{
    {R::button, rolePushButton, "push button"},
    {R::toggleButton, roleToggleButton, "toggle button"},
    {R::radioButton, roleRadioButton, "radio button"},
    {R::comboBox, roleComboBox, "combo box"},
    {R::image, roleImage, "image"},
    {R::slider, roleSlider, "slider"},
    {R::label, roleLabel, "label"},
    {R::staticText, roleLabel, "label"},
    // Read-only, it is a label.
    {R::editableText, roleEntry, "entry"},
    {R::menuItem, roleMenuItem, "menu item"},
    {R::menuBar, roleMenuBar, "menu bar"},
    {R::popupMenu, rolePopupMenu, "popup menu"},
    {R::table, roleTable, "table"},
    {R::tableHeader, roleColumnHeader, "column header"},
    {R::column, roleColumnHeader, "column header"},
    {R::row, roleTableRow, "table row"},
    {R::cell, roleTableCell, "table cell"},
    {R::hyperlink, roleLink, "link"},
    {R::list, roleList, "list"},
    {R::listItem, roleListItem, "list item"},
    {R::tree, roleTree, "tree"},
    {R::treeItem, roleTreeItem, "tree item"},
    {R::progressBar, roleProgressBar, "progress bar"},
    {R::group, rolePanel, "panel"},
    {R::dialogWindow, roleDialog, "dialog"},
    {R::window, roleFrame, "frame"},
    {R::scrollBar, roleScrollBar, "scroll bar"},
    {R::tooltip, roleToolTip, "tool tip"},
    {R::splashScreen, roleWindow, "window"},
    {R::ignored, roleFiller, "filler"},
    // On the desktop, a window.
    {R::unspecified, rolePanel, "panel"},
};

// The root, the application itself, has no framework role.
constexpr RoleRow applicationRow{R::unspecified, roleApplication, "application"};

constexpr bool sameText(const char* a, const char* b)
{
    // Compares character by character so the static_asserts below can run it as a constant
    // expression.
    while (*a != '\0' && *a == *b)
        ++a, ++b;
    return *a == *b;
}

constexpr bool inTheFrameworksOrder()
{
    // Row i must hold the framework role whose value is i, since roleOf indexes the table by that
    // value.
    for (size_t i = 0; i < std::size(roleRows); ++i)
        if (roleRows[i].from != static_cast<R>(i))
            return false;
    return true;
}

constexpr bool oneNamePerRole()
{
    // Rows sharing an AT-SPI role, such as label and staticText, must carry the same name;
    // otherwise roleName's first match would depend on row order.
    for (const auto& a : roleRows)
        for (const auto& b : roleRows)
            if (a.role == b.role && !sameText(a.name, b.name))
                return false;
    return true;
}

// Because R::unspecified is the last role, this count together with the order check gives each
// framework role exactly one row.
static_assert(std::size(roleRows) == static_cast<size_t>(R::unspecified) + 1,
              "a row for each of the framework's roles");
static_assert(inTheFrameworksOrder(), "the rows in the framework's order");
static_assert(oneNamePerRole(), "an AT-SPI role goes by one name");
} // namespace

uint32_t roleOf(const juce::AccessibilityHandler& handler)
{
    const auto role = handler.getRole();
    // Indexing is valid because of the static_asserts on roleRows.
    const auto* row = &roleRows[static_cast<size_t>(role)];
    // A read-out that opens an editor when pressed is still a label; the
    // editor is the entry.
    if (role == R::editableText && !isEditableText(handler))
        row = &roleRows[static_cast<size_t>(R::label)];
    // A top-level component without a role of its own is still a window.
    if (role == R::unspecified && handler.getComponent().isOnDesktop())
        row = &roleRows[static_cast<size_t>(R::window)];
    // For example, an editableText handler without a writable text interface reports roleLabel,
    // and an unspecified handler reports roleFrame on the desktop and rolePanel elsewhere.
    return row->role;
}

const char* roleName(uint32_t role)
{
    // The application role is checked first because it has no row in roleRows.
    if (role == applicationRow.role)
        return applicationRow.name;
    for (const auto& row : roleRows)
        if (row.role == role)
            return row.name;
    return "unknown";
}

std::vector<uint32_t> reportedRoles()
{
    // The application role comes first, then each table role once in table order, so repeated
    // roles such as roleLabel, roleColumnHeader and rolePanel are listed only once.
    std::vector<uint32_t> roles{applicationRow.role};
    for (const auto& row : roleRows)
        if (std::find(roles.begin(), roles.end(), row.role) == roles.end())
            roles.push_back(row.role);
    return roles;
}

std::vector<juce::AccessibilityHandler*> topLevelHandlers()
{
    std::vector<juce::AccessibilityHandler*> handlers;
    // Only windows currently on the desktop that have a handler are included.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow(i);
            window != nullptr && window->isOnDesktop())
            if (auto* handler = window->getAccessibilityHandler())
                handlers.push_back(handler);
    return handlers;
}

namespace
{
juce::AccessibilityHandler* modalHandlerIn(const juce::Component& window)
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    // A handler comes back only when the modal component lies strictly inside window. The result
    // is null when nothing is modal, when the window itself is modal, or when the modal component
    // sits elsewhere.
    if (modal == nullptr || modal == &window || !window.isParentOf(modal))
        return nullptr;
    return modal->getAccessibilityHandler();
}
} // namespace

std::vector<juce::AccessibilityHandler*> childrenOf(const juce::AccessibilityHandler* handler)
{
    // A null handler stands for the application root, whose children are the top-level windows.
    if (handler == nullptr)
        return topLevelHandlers();
    auto children = handler->getChildren();
    // A modal component inside a desktop window is appended as one of that window's children
    // unless it is already listed.
    if (handler->getComponent().isOnDesktop())
        if (auto* modal = modalHandlerIn(handler->getComponent()))
            if (std::find(children.begin(), children.end(), modal) == children.end())
                children.push_back(modal);
    return children;
}

const juce::AccessibilityHandler* parentOf(const juce::AccessibilityHandler& handler)
{
    // The modal component that childrenOf attaches to its window gets that window as its parent
    // here, so walking up and walking down agree.
    if (const auto* window = handler.getComponent().getTopLevelComponent();
        window != nullptr && modalHandlerIn(*window) == &handler)
        return const_cast<juce::Component*>(window)->getAccessibilityHandler();
    return handler.getParent();
}

bool isInTree(const juce::AccessibilityHandler& handler)
{
    const auto* here = &handler;
    // The walk goes upward and, at each step, requires the current handler to appear among its
    // parent's children as childrenOf reports them.
    for (auto* parent = parentOf(*here); parent != nullptr; parent = parentOf(*parent))
    {
        const auto siblings = childrenOf(parent);
        if (std::find(siblings.begin(), siblings.end(), here) == siblings.end())
            return false;
        here = parent;
    }
    // Reaching a handler with no parent that is not a top-level window means the handler is
    // detached from the reported tree.
    const auto windows = topLevelHandlers();
    return std::find(windows.begin(), windows.end(), here) != windows.end();
}

StateSet statesOf(const juce::AccessibilityHandler& handler)
{
    const auto& component = handler.getComponent();
    const auto state = handler.getCurrentState();
    const bool inTree = isInTree(handler);

    StateSet set = 0;
    // Enabled, sensitive, visible and showing are reported only for a handler in the tree; the
    // remaining states come straight from the handler's own state.
    if (inTree && component.isEnabled())
        set |= bit(stateEnabled) | bit(stateSensitive);
    if (inTree && component.isVisible())
    {
        set |= bit(stateVisible);
        if (component.isShowing())
            set |= bit(stateShowing);
    }
    if (state.isFocusable())
        set |= bit(stateFocusable);
    if (state.isFocused())
        set |= bit(stateFocused);
    if (state.isCheckable())
        set |= bit(stateCheckable);
    if (state.isChecked())
        set |= bit(stateChecked);
    if (state.isExpandable())
        set |= bit(stateExpandable);
    if (state.isExpanded())
        set |= bit(stateExpanded);
    if (state.isCollapsed())
        set |= bit(stateCollapsed);
    if (state.isSelectable())
        set |= bit(stateSelectable);
    if (state.isSelected())
        set |= bit(stateSelected);
    if (state.isMultiSelectable())
        set |= bit(stateMultiSelectable);

    // Editable text reports editable and single-line. Otherwise only a numeric, read-only value
    // marks the control read-only, so a text-valued interface never does.
    if (isEditableText(handler))
        set |= bit(stateEditable) | bit(stateSingleLine);
    else if (const auto* value = handler.getValueInterface();
             value != nullptr && isNumericValue(*value) && value->isReadOnly())
        set |= bit(stateReadOnly);

    // A window is active while it has the keyboard.
    if (component.isOnDesktop())
        if (const auto* peer = component.getPeer(); peer != nullptr && peer->isFocused())
            set |= bit(stateActive);
    return set;
}

bool offersValue(const juce::AccessibilityHandler& handler)
{
    const auto* value = handler.getValueInterface();
    return value != nullptr && isNumericValue(*value);
}

bool offersText(const juce::AccessibilityHandler& handler)
{
    // Labels, static text and editable text offer Text even without a text interface; textOf then
    // falls back to the value string or the title.
    if (handler.getTextInterface() != nullptr)
        return true;
    const auto role = handler.getRole();
    return role == juce::AccessibilityRole::label || role == juce::AccessibilityRole::staticText ||
           role == juce::AccessibilityRole::editableText;
}

bool offersEditableText(const juce::AccessibilityHandler& handler)
{
    return isEditableText(handler);
}

bool offersAction(const juce::AccessibilityHandler& handler)
{
    return !actionsOf(handler).empty();
}

juce::StringArray interfacesOf(const juce::AccessibilityHandler& handler)
{
    // Accessible and Component are listed for every handler, and each further interface only when
    // its offers function agrees.
    juce::StringArray names{"org.a11y.atspi.Accessible", "org.a11y.atspi.Component"};
    if (offersAction(handler))
        names.add("org.a11y.atspi.Action");
    if (offersValue(handler))
        names.add("org.a11y.atspi.Value");
    if (offersText(handler))
        names.add("org.a11y.atspi.Text");
    if (offersEditableText(handler))
        names.add("org.a11y.atspi.EditableText");
    return names;
}

juce::String textOf(const juce::AccessibilityHandler& handler)
{
    if (const auto* text = handler.getTextInterface())
        return text->getText({0, text->getTotalNumCharacters()});
    if (const auto* value = handler.getValueInterface())
        return value->getCurrentValueAsString();
    return handler.getTitle();
}

std::vector<ActionEntry> actionsOf(const juce::AccessibilityHandler& handler)
{
    using T = juce::AccessibilityActionType;
    // Only these three action types are reported, in this fixed order, whatever else the handler
    // supports.
    static const ActionEntry known[]{
        {T::press, "press", "Presses the control"},
        {T::toggle, "toggle", "Switches the control on or off"},
        {T::showMenu, "show menu", "Shows the control's menu"},
    };
    std::vector<ActionEntry> entries;
    for (const auto& entry : known)
        if (handler.getActions().contains(entry.type))
            entries.push_back(entry);
    return entries;
}

juce::String ObjectPaths::pathOf(const juce::AccessibilityHandler* handler)
{
    // A null handler maps to the root path.
    if (handler == nullptr)
        return rootPath;
    auto* component = &const_cast<juce::AccessibilityHandler*>(handler)->getComponent();
    // Each call scans the whole map, erasing entries whose pointer has become null, and returns
    // the existing number when the component is already there. For example, with prefix P, a
    // component first asked for while next is 7 gets "P/7" and keeps it while it lives.
    for (auto it = byNumber.begin(); it != byNumber.end();)
    {
        if (it->second == nullptr)
            it = byNumber.erase(it);
        else if (it->second.getComponent() == component)
            return juce::String(pathPrefix) + "/" + juce::String(it->first);
        else
            ++it;
    }
    // next only increases, so a number erased above is not handed out again.
    const auto number = next++;
    byNumber.emplace(number, component);
    return juce::String(pathPrefix) + "/" + juce::String(number);
}

bool ObjectPaths::isRoot(const char* path)
{
    // A null path is never the root.
    return path != nullptr && juce::String(path) == rootPath;
}

juce::AccessibilityHandler* ObjectPaths::find(const char* path)
{
    const juce::String text(path);
    const juce::String prefix = juce::String(pathPrefix) + "/";
    if (!text.startsWith(prefix))
        return nullptr;
    const auto tail = text.substring(prefix.length());
    // Only digits are accepted after the prefix, and at most nine of them, which keeps getIntValue
    // within int range. For example, "P/12" looks up entry 12, while "P/12a" and "P/" give null.
    if (tail.isEmpty() || !tail.containsOnly("0123456789") || tail.length() > 9)
        return nullptr;
    const auto it = byNumber.find(tail.getIntValue());
    // A number that was never handed out, or whose component is gone, resolves to null.
    if (it == byNumber.end() || it->second == nullptr)
        return nullptr;
    // The handler is fetched from the component on each lookup, so the path follows the component
    // rather than a stored handler.
    return it->second->getAccessibilityHandler();
}
} // namespace q5::dbus::atspi
