#include "dbus/AtspiObject.h"

namespace q5::dbus::atspi
{
namespace
{
bool isEditableText(const juce::AccessibilityHandler& handler)
{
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

const char* stateName(State s)
{
    switch (s)
    {
    case stateActive:
        return "active";
    case stateChecked:
        return "checked";
    case stateCollapsed:
        return "collapsed";
    case stateEditable:
        return "editable";
    case stateEnabled:
        return "enabled";
    case stateExpandable:
        return "expandable";
    case stateExpanded:
        return "expanded";
    case stateFocusable:
        return "focusable";
    case stateFocused:
        return "focused";
    case stateMultiSelectable:
        return "multiselectable";
    case stateSelectable:
        return "selectable";
    case stateSelected:
        return "selected";
    case stateSensitive:
        return "sensitive";
    case stateShowing:
        return "showing";
    case stateSingleLine:
        return "single-line";
    case stateVisible:
        return "visible";
    case stateCheckable:
        return "checkable";
    case stateReadOnly:
        return "read-only";
    }
    return "invalid";
}

const std::vector<State>& reportedStates()
{
    static const std::vector<State> all{stateActive,    stateChecked,         stateCollapsed,  stateEditable,
                                        stateEnabled,   stateExpandable,      stateExpanded,   stateFocusable,
                                        stateFocused,   stateMultiSelectable, stateSelectable, stateSelected,
                                        stateSensitive, stateShowing,         stateSingleLine, stateVisible,
                                        stateCheckable, stateReadOnly};
    return all;
}

juce::String nameOf(const juce::AccessibilityHandler& handler)
{
    const auto title = handler.getTitle();
    const auto& component = handler.getComponent();
    return title.isEmpty() && component.isOnDesktop() ? component.getName() : title;
}

uint32_t roleOf(const juce::AccessibilityHandler& handler)
{
    using R = juce::AccessibilityRole;
    switch (handler.getRole())
    {
    case R::button:
        return rolePushButton;
    case R::toggleButton:
        return roleToggleButton;
    case R::radioButton:
        return roleRadioButton;
    case R::comboBox:
        return roleComboBox;
    case R::image:
        return roleImage;
    case R::slider:
        return roleSlider;
    case R::label:
    case R::staticText:
        return roleLabel;
    // A read-out that opens an editor when pressed is still a label; the
    // editor is the entry.
    case R::editableText:
        return isEditableText(handler) ? roleEntry : roleLabel;
    case R::menuItem:
        return roleMenuItem;
    case R::menuBar:
        return roleMenuBar;
    case R::popupMenu:
        return rolePopupMenu;
    case R::table:
        return roleTable;
    case R::tableHeader:
    case R::column:
        return roleColumnHeader;
    case R::row:
        return roleTableRow;
    case R::cell:
        return roleTableCell;
    case R::hyperlink:
        return roleLink;
    case R::list:
        return roleList;
    case R::listItem:
        return roleListItem;
    case R::tree:
        return roleTree;
    case R::treeItem:
        return roleTreeItem;
    case R::progressBar:
        return roleProgressBar;
    case R::group:
        return rolePanel;
    case R::dialogWindow:
        return roleDialog;
    case R::window:
        return roleFrame;
    case R::scrollBar:
        return roleScrollBar;
    case R::tooltip:
        return roleToolTip;
    case R::splashScreen:
        return roleWindow;
    case R::ignored:
        return roleFiller;
    case R::unspecified:
        break;
    }
    // A top-level component without a role of its own is still a window.
    return handler.getComponent().isOnDesktop() ? roleFrame : rolePanel;
}

const char* roleName(uint32_t role)
{
    switch (role)
    {
    case roleComboBox:
        return "combo box";
    case roleDialog:
        return "dialog";
    case roleFiller:
        return "filler";
    case roleFrame:
        return "frame";
    case roleImage:
        return "image";
    case roleLabel:
        return "label";
    case roleList:
        return "list";
    case roleListItem:
        return "list item";
    case roleMenuBar:
        return "menu bar";
    case roleMenuItem:
        return "menu item";
    case rolePanel:
        return "panel";
    case rolePopupMenu:
        return "popup menu";
    case roleProgressBar:
        return "progress bar";
    case rolePushButton:
        return "push button";
    case roleRadioButton:
        return "radio button";
    case roleScrollBar:
        return "scroll bar";
    case roleSlider:
        return "slider";
    case roleTable:
        return "table";
    case roleTableCell:
        return "table cell";
    case roleToggleButton:
        return "toggle button";
    case roleToolTip:
        return "tool tip";
    case roleTree:
        return "tree";
    case roleWindow:
        return "window";
    case roleApplication:
        return "application";
    case roleEntry:
        return "entry";
    case roleLink:
        return "link";
    case roleTableRow:
        return "table row";
    case roleTreeItem:
        return "tree item";
    case roleColumnHeader:
        return "column header";
    default:
        return "unknown";
    }
}

std::vector<juce::AccessibilityHandler*> topLevelHandlers()
{
    std::vector<juce::AccessibilityHandler*> handlers;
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
    if (modal == nullptr || modal == &window || !window.isParentOf(modal))
        return nullptr;
    return modal->getAccessibilityHandler();
}
} // namespace

std::vector<juce::AccessibilityHandler*> childrenOf(const juce::AccessibilityHandler* handler)
{
    if (handler == nullptr)
        return topLevelHandlers();
    auto children = handler->getChildren();
    if (handler->getComponent().isOnDesktop())
        if (auto* modal = modalHandlerIn(handler->getComponent()))
            if (std::find(children.begin(), children.end(), modal) == children.end())
                children.push_back(modal);
    return children;
}

const juce::AccessibilityHandler* parentOf(const juce::AccessibilityHandler& handler)
{
    if (const auto* window = handler.getComponent().getTopLevelComponent();
        window != nullptr && modalHandlerIn(*window) == &handler)
        return const_cast<juce::Component*>(window)->getAccessibilityHandler();
    return handler.getParent();
}

bool isInTree(const juce::AccessibilityHandler& handler)
{
    const auto* here = &handler;
    for (auto* parent = parentOf(*here); parent != nullptr; parent = parentOf(*parent))
    {
        const auto siblings = childrenOf(parent);
        if (std::find(siblings.begin(), siblings.end(), here) == siblings.end())
            return false;
        here = parent;
    }
    const auto windows = topLevelHandlers();
    return std::find(windows.begin(), windows.end(), here) != windows.end();
}

StateSet statesOf(const juce::AccessibilityHandler& handler)
{
    const auto& component = handler.getComponent();
    const auto state = handler.getCurrentState();
    const bool inTree = isInTree(handler);

    StateSet set = 0;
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
    if (handler == nullptr)
        return rootPath;
    auto* component = &const_cast<juce::AccessibilityHandler*>(handler)->getComponent();
    for (auto it = byNumber.begin(); it != byNumber.end();)
    {
        if (it->second == nullptr)
            it = byNumber.erase(it);
        else if (it->second.getComponent() == component)
            return juce::String(pathPrefix) + "/" + juce::String(it->first);
        else
            ++it;
    }
    const auto number = next++;
    byNumber.emplace(number, component);
    return juce::String(pathPrefix) + "/" + juce::String(number);
}

bool ObjectPaths::isRoot(const char* path)
{
    return path != nullptr && juce::String(path) == rootPath;
}

juce::AccessibilityHandler* ObjectPaths::find(const char* path)
{
    const juce::String text(path);
    const juce::String prefix = juce::String(pathPrefix) + "/";
    if (!text.startsWith(prefix))
        return nullptr;
    const auto tail = text.substring(prefix.length());
    if (tail.isEmpty() || !tail.containsOnly("0123456789") || tail.length() > 9)
        return nullptr;
    const auto it = byNumber.find(tail.getIntValue());
    if (it == byNumber.end() || it->second == nullptr)
        return nullptr;
    return it->second->getAccessibilityHandler();
}
} // namespace q5::dbus::atspi
