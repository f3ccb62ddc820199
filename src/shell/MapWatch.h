#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Follows a window that was just shown until it is on screen where it was.
// A window manager that is still starting, as at login, can drop the request
// to map it: the request is made again until one answers. A window manager
// can also place a window that comes back somewhere else (i3 moves it by the
// frame it does not draw): once mapped, the window is put back. Stops then,
// or when the window is hidden on purpose.
class MapWatch : private juce::Timer
{
public:
    // The window, shown already, and where it is to be.
    MapWatch(juce::Component& window, juce::Point<int> position);
    ~MapWatch() override;

    // The window system said something changed (the window was mapped, say):
    // checks at once instead of at the next tick.
    void check();

private:
    void timerCallback() override;
    void putInPlace();

    juce::Component& window;
    const juce::Point<int> position;
    int checks = 0;
};
