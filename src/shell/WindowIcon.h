#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's icon on its window, for the task bars, switchers and docks
// that show a window's own picture.
namespace WindowIcon
{
// Puts the icon on the component's current native window. The framework
// makes a new native window when some window settings change; each one needs
// this again.
void apply(juce::Component& window);
} // namespace WindowIcon
