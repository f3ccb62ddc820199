#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

namespace q5::dbus
{
class AtspiBridge;

// Tells screen readers what changed, so they need not ask again and again.
// The framework's accessibility hooks do nothing on Linux, so the bridge
// listens to the components themselves: focus (the desktop's focus
// listener, which also hears a window being activated), visibility,
// enablement, names and children (component listeners), and the values
// behind sliders, buttons, labels and text editors. Any of these schedules
// one look at the tree in the message loop, which compares what clients
// were last told with what the handlers say now and sends AT-SPI's
// StateChanged, PropertyChange, TextChanged, ChildrenChanged, Focus and
// window Activate/Deactivate signals for the differences.
//
// It exists only while some client listens, and reads and compares only
// what the kinds of events listened for need: a client that wants nothing
// but focus changes costs no reading of values and texts, and no
// property-change or text-changed signal is built for it.
//
// What it remembers per object is only what was last announced, to find
// the differences; the answers to clients always come from the handlers.
class AtspiEvents : private juce::AsyncUpdater,
                    private juce::FocusChangeListener,
                    private juce::ComponentListener,
                    private juce::Value::Listener,
                    private juce::TextEditor::Listener
{
public:
    explicit AtspiEvents(AtspiBridge& bridge);
    ~AtspiEvents() override;

    // After clients registered or withdrew event kinds: what is there now
    // is what the next change is compared with.
    void listenersChanged();

private:
    // What the registered kinds need read from each handler.
    struct Interest
    {
        bool states = false, name = false, description = false, value = false, text = false, children = false;
    };

    struct Announced
    {
        uint64_t states = 0;
        juce::String name, description, text;
        bool hasValue = false, hasText = false;
        double value = 0;
        std::vector<juce::String> children;
    };

    void handleAsyncUpdate() override;
    void globalFocusChanged(juce::Component*) override { triggerAsyncUpdate(); }
    void componentVisibilityChanged(juce::Component&) override { triggerAsyncUpdate(); }
    void componentEnablementChanged(juce::Component&) override { triggerAsyncUpdate(); }
    void componentNameChanged(juce::Component&) override { triggerAsyncUpdate(); }
    void componentChildrenChanged(juce::Component&) override { triggerAsyncUpdate(); }
    void componentParentHierarchyChanged(juce::Component&) override { triggerAsyncUpdate(); }
    void componentBeingDeleted(juce::Component& component) override;
    void valueChanged(juce::Value&) override { triggerAsyncUpdate(); }
    void textEditorTextChanged(juce::TextEditor&) override { triggerAsyncUpdate(); }

    // Listens to every component of the program's windows not yet listened to.
    void watchAll();
    void watch(juce::Component& component);
    void unwatchAll();

    void scan(bool announce);
    void visit(const juce::AccessibilityHandler* handler, bool announce, int depth);
    Announced describe(const juce::AccessibilityHandler* handler,
                       std::vector<juce::AccessibilityHandler*>& children);
    void announce(const juce::String& path, const Announced& before, const Announced& now);
    void objectSignal(const juce::String& path, const char* member, const char* detail, int detail1,
                      int detail2);

    AtspiBridge& bridge;
    Interest interest;
    std::map<juce::String, Announced> announced;
    std::vector<juce::String> seen;
    std::vector<juce::String> focusGained;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    std::vector<std::pair<juce::Component*, std::unique_ptr<juce::Value>>> values;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AtspiEvents)
};
} // namespace q5::dbus
