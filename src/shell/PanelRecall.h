#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The tray menu's "Show", whichever icon it came from: brings back the
// window holding the panel after its close button hid the application or
// its minimise button minimised it.
class PanelRecall
{
public:
    explicit PanelRecall(juce::Component& panel);
    ~PanelRecall();

    void bringBack();

private:
    juce::Component::SafePointer<juce::Component> panel;

#if JUCE_LINUX || JUCE_BSD
    // Asks the window manager to bring a minimised window up (see the .cpp).
    class WindowActivation;
    std::unique_ptr<WindowActivation> activation;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PanelRecall)
};
