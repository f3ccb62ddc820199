#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the desktop's window manager does with the panel's window, where the
// framework does not say.
namespace WindowManager
{
// Whether a request to minimise the window would take effect. Tiling window
// managers have no minimised state and ignore the request.
bool canMinimise(const juce::Component& window);

// Whether the window is on screen, or in the hands of a window manager that
// keeps it minimised. A window manager that is still starting can drop the
// request to map a window; the window then stays off screen until asked again.
bool mapRequestWasAnswered(const juce::Component& window);

// Asks the window system to put the window at this place, even where the
// framework believes it is there already.
void moveTo(juce::Component& window, juce::Point<int> position);
} // namespace WindowManager
