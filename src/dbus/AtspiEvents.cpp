/*
 * Turns changes in the framework's accessibility handlers into AT-SPI event signals on the
 * accessibility bus. For each object path it keeps a snapshot of what clients were last told
 * (states, name, description, value, text, child paths), reading only the parts some registered
 * listener wants. A scan walks the handler tree from the root, compares each snapshot with a fresh
 * one and emits the differences, holding focus gains until the end. Listeners are attached across
 * every top-level window's components, and a component's deletion schedules an asynchronous
 * rewatch followed by an announcing scan.
 */
#include "dbus/AtspiEvents.h"

#include "dbus/AtspiBridge.h"

namespace q5::dbus
{
namespace
{
constexpr const char* objectEvents = "org.a11y.atspi.Event.Object";
// visit returns once depth exceeds 32, so the root at depth 0 and at most 32 levels below it are
// walked.
constexpr int maxDepth = 32;
} // namespace

AtspiEvents::AtspiEvents(AtspiBridge& bridgeToUse) : bridge(bridgeToUse)
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
    watchAll();
    // The first scan runs silently and only sets the baseline that later announcing scans compare
    // against.
    listenersChanged();
}

AtspiEvents::~AtspiEvents()
{
    cancelPendingUpdate();
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    unwatchAll();
}

void AtspiEvents::listenersChanged()
{
    const auto& listeners = bridge.listeners();
    // States are also read for focus and window events, because those are derived from state
    // changes.
    interest.states = listeners.wantsAny("object", "state-changed") ||
                      listeners.wants("focus", "focus", "") || listeners.wantsAny("window", "activate") ||
                      listeners.wantsAny("window", "deactivate");
    interest.name = listeners.wants("object", "property-change", "accessible-name");
    interest.description = listeners.wants("object", "property-change", "accessible-description");
    interest.value = listeners.wants("object", "property-change", "accessible-value");
    interest.text = listeners.wantsAny("object", "text-changed");
    interest.children = listeners.wantsAny("object", "children-changed");

    // What is there now is what clients find when they first look, and
    // what was not read before is not news.
    scan(false);
}

void AtspiEvents::watchAll()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow(i))
            watch(*window);
}

void AtspiEvents::watch(juce::Component& component)
{
    // A component already watched keeps its listeners, but its children are still walked, so
    // children added since then are picked up.
    const bool known = std::any_of(watched.begin(), watched.end(),
                                   [&](const auto& c) { return c.getComponent() == &component; });
    if (!known)
    {
        watched.emplace_back(&component);
        component.addComponentListener(this);

        // The values behind the controls change without any component
        // notification (a device message sets them quietly).
        auto follow = [&](const juce::Value& source)
        {
            // The new Value refers to the control's source, so its listener hears every change
            // there. The component pointer stored beside it lets componentBeingDeleted find and
            // drop it.
            auto value = std::make_unique<juce::Value>();
            value->referTo(source);
            value->addListener(this);
            values.emplace_back(&component, std::move(value));
        };
        // Only the first matching kind is followed. A TextEditor has no Value here and is listened
        // to directly.
        if (auto* slider = dynamic_cast<juce::Slider*>(&component))
            follow(slider->getValueObject());
        else if (auto* button = dynamic_cast<juce::Button*>(&component))
            follow(button->getToggleStateValue());
        else if (auto* label = dynamic_cast<juce::Label*>(&component))
            follow(label->getTextValue());
        else if (auto* editor = dynamic_cast<juce::TextEditor*>(&component))
            editor->addListener(this);
    }

    for (auto* child : component.getChildren())
        watch(*child);
}

void AtspiEvents::unwatchAll()
{
    // Values are dropped first. Then listeners are removed from each component still alive;
    // entries whose component is already gone are skipped.
    values.clear();
    for (auto& component : watched)
    {
        if (component == nullptr)
            continue;
        component->removeComponentListener(this);
        if (auto* editor = dynamic_cast<juce::TextEditor*>(component.getComponent()))
            editor->removeListener(this);
    }
    watched.clear();
}

void AtspiEvents::componentBeingDeleted(juce::Component& component)
{
    // Entries for this component, and any whose component has already gone, are dropped. The
    // rescan is deferred to the async update because the component is still being destroyed.
    values.erase(std::remove_if(values.begin(), values.end(),
                                [&](const auto& entry) { return entry.first == &component; }),
                 values.end());
    watched.erase(std::remove_if(watched.begin(), watched.end(),
                                 [&](const auto& c)
                                 { return c == nullptr || c.getComponent() == &component; }),
                  watched.end());
    triggerAsyncUpdate();
}

void AtspiEvents::handleAsyncUpdate()
{
    watchAll();
    scan(true);
}

void AtspiEvents::scan(bool announceChanges)
{
    seen.clear();
    focusGained.clear();
    visit(nullptr, announceChanges, 0);

    // Objects that left the tree but still exist (a control under the veil)
    // are told about too: they are no longer showing. Those that are gone
    // are forgotten.
    for (auto it = announced.begin(); it != announced.end();)
    {
        if (std::find(seen.begin(), seen.end(), it->first) != seen.end())
        {
            ++it;
            continue;
        }
        // A path the bridge no longer resolves to a handler is forgotten without any event.
        auto* handler = bridge.handlerAt(it->first.toRawUTF8());
        if (handler == nullptr)
        {
            it = announced.erase(it);
            continue;
        }
        std::vector<juce::AccessibilityHandler*> children;
        auto now = describe(handler, children);
        // An object outside the tree is taken to have no children, so, with child tracking on,
        // each child it had is reported removed.
        now.children.clear();
        if (announceChanges)
            announce(it->first, it->second, now);
        it->second = now;
        ++it;
    }

    // Focus arrives last, after every loss and change, as a screen reader
    // expects to hear it.
    const auto& listeners = bridge.listeners();
    // Each focus signal is sent only if some client registered for that exact kind.
    const bool focusedState = listeners.wants("object", "state-changed", "focused");
    const bool focusEvent = listeners.wants("focus", "focus", "");
    for (const auto& path : focusGained)
    {
        if (focusedState)
            objectSignal(path, "StateChanged", "focused", 1, 0);
        if (focusEvent)
            bridge.bus().emitSignal(path.toRawUTF8(), "org.a11y.atspi.Event.Focus", "Focus", "siiva{sv}", "",
                                    0, 0, "i", 0, 0);
    }
    focusGained.clear();
}

void AtspiEvents::visit(const juce::AccessibilityHandler* handler, bool announceChanges, int depth)
{
    const auto path = bridge.paths().pathOf(handler);
    // A path already reached in this walk is not walked again, which stops cycles and handlers
    // listed under two parents.
    if (depth > maxDepth || std::find(seen.begin(), seen.end(), path) != seen.end())
        return;
    seen.push_back(path);

    std::vector<juce::AccessibilityHandler*> children;
    const auto now = describe(handler, children);
    const auto before = announced.find(path);
    if (before == announced.end())
    {
        // New to clients: its parent's children-changed tells of it; only
        // the focus, if it came with it, is news.
        if (announceChanges && (now.states & atspi::bit(atspi::stateFocused)) != 0)
            focusGained.push_back(path);
        announced.emplace(path, now);
    }
    else
    {
        // A silent scan still replaces the snapshot, so the next announcing scan compares against
        // current values.
        if (announceChanges)
            announce(path, before->second, now);
        before->second = now;
    }

    for (const auto* child : children)
        visit(child, announceChanges, depth + 1);
}

AtspiEvents::Announced AtspiEvents::describe(const juce::AccessibilityHandler* handler,
                                             std::vector<juce::AccessibilityHandler*>& children)
{
    Announced now;
    // Children are always returned for the walk, but their paths are stored only when
    // children-changed is wanted.
    children = atspi::childrenOf(handler);
    if (interest.children)
        for (const auto* child : children)
            now.children.push_back(bridge.paths().pathOf(child));
    if (handler == nullptr)
        return now;

    // Parts nobody wants keep their defaults in both snapshots, so announce finds no difference in
    // them. The root (nullptr) gets only its children.
    if (interest.states)
        now.states = atspi::statesOf(*handler);
    if (interest.name)
        now.name = atspi::nameOf(*handler);
    if (interest.description)
        now.description = handler->getDescription();
    // The value is read only from handlers that offer a value interface.
    now.hasValue = interest.value && atspi::offersValue(*handler);
    if (now.hasValue)
        now.value = handler->getValueInterface()->getCurrentValue();
    now.hasText = interest.text && atspi::offersText(*handler);
    if (now.hasText)
        now.text = atspi::textOf(*handler);
    return now;
}

void AtspiEvents::objectSignal(const juce::String& path, const char* member, const char* detail, int detail1,
                               int detail2)
{
    bridge.bus().emitSignal(path.toRawUTF8(), objectEvents, member, "siiva{sv}", detail, detail1, detail2,
                            "i", 0, 0);
}

void AtspiEvents::announce(const juce::String& path, const Announced& before, const Announced& now)
{
    auto& bus = bridge.bus();
    const auto& listeners = bridge.listeners();
    const auto* p = path.toRawUTF8();

    // Each reported state that flipped is sent as StateChanged, with detail1 set to 1 when the
    // state is set and 0 when it is cleared, but only if that state was registered for.
    for (const auto state : atspi::reportedStates())
    {
        const bool was = (before.states & atspi::bit(state)) != 0;
        const bool is = (now.states & atspi::bit(state)) != 0;
        if (was == is)
            continue;
        // Gaining focus waits for the end of scan. Losing focus is sent here with the other
        // changes.
        if (state == atspi::stateFocused && is)
        {
            focusGained.push_back(path);
            continue;
        }
        if (listeners.wants("object", "state-changed", atspi::stateName(state)))
            objectSignal(path, "StateChanged", atspi::stateName(state), is ? 1 : 0, 0);
        if (state == atspi::stateActive && listeners.wants("window", is ? "activate" : "deactivate", ""))
            bus.emitSignal(p, "org.a11y.atspi.Event.Window", is ? "Activate" : "Deactivate", "siiva{sv}", "",
                           0, 0, "i", 0, 0);
    }

    // There is no listener check here: name and description are read only when wanted, and
    // otherwise both snapshots hold equal empty strings.
    if (before.name != now.name)
        bus.emitSignal(p, objectEvents, "PropertyChange", "siiva{sv}", "accessible-name", 0, 0, "s",
                       now.name.toRawUTF8(), 0);
    if (before.description != now.description)
        bus.emitSignal(p, objectEvents, "PropertyChange", "siiva{sv}", "accessible-description", 0, 0, "s",
                       now.description.toRawUTF8(), 0);
    // Sent when a value first appears or when it changes. A value that disappears sends nothing.
    if (now.hasValue && (!before.hasValue || before.value != now.value))
        bus.emitSignal(p, objectEvents, "PropertyChange", "siiva{sv}", "accessible-value", 0, 0, "d",
                       now.value, 0);
    // The whole old text is deleted and the whole new text inserted, both at offset 0. "ab" to
    // "abc" sends delete 0, 2, "ab" and then insert 0, 3, "abc".
    if (now.hasText && before.text != now.text)
    {
        if (before.text.isNotEmpty() && listeners.wants("object", "text-changed", "delete"))
            bus.emitSignal(p, objectEvents, "TextChanged", "siiva{sv}", "delete", 0, before.text.length(),
                           "s", before.text.toRawUTF8(), 0);
        if (now.text.isNotEmpty() && listeners.wants("object", "text-changed", "insert"))
            bus.emitSignal(p, objectEvents, "TextChanged", "siiva{sv}", "insert", 0, now.text.length(), "s",
                           now.text.toRawUTF8(), 0);
    }

    // Children that went, at the places they had; then those that came, at
    // the places they have.
    const auto* name = bridge.uniqueName();
    const bool removals = listeners.wants("object", "children-changed", "remove");
    const bool additions = listeners.wants("object", "children-changed", "add");
    // Removals carry the old index and additions the new one. [A, B, C] becoming [A, C, D] removes
    // B at 1, then adds D at 2.
    for (size_t i = 0; removals && i < before.children.size(); ++i)
        if (std::find(now.children.begin(), now.children.end(), before.children[i]) == now.children.end())
            bus.emitSignal(p, objectEvents, "ChildrenChanged", "siiva{sv}", "remove", static_cast<int>(i), 0,
                           "(so)", name, before.children[i].toRawUTF8(), 0);
    for (size_t i = 0; additions && i < now.children.size(); ++i)
        if (std::find(before.children.begin(), before.children.end(), now.children[i]) ==
            before.children.end())
            bus.emitSignal(p, objectEvents, "ChildrenChanged", "siiva{sv}", "add", static_cast<int>(i), 0,
                           "(so)", name, now.children[i].toRawUTF8(), 0);
}
} // namespace q5::dbus
