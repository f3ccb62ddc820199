#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Asks again for a shown window to be put on screen while no window manager
// has answered: one that is still starting, as at login, can drop the first
// request, and the window would then stay off screen. Stops once answered, or
// when the window is hidden on purpose.
class MapRequestRetry : private juce::Timer
{
public:
    explicit MapRequestRetry(juce::Component& window);
    ~MapRequestRetry() override;

private:
    void timerCallback() override;

    juce::Component& window;
    int checks = 0;
};
