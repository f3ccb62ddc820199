#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's icon on its window, where the window system takes it from
// the window rather than from the program's desktop entry or bundle.
namespace ProgramIcon
{
#if JUCE_WINDOWS
// The icon the executable carries, at the sizes of the title bar, the
// taskbar and Alt+Tab, each drawn for its size (ProgramIcon_windows.cpp).
void giveTo(juce::Component& window);
#else
inline void giveTo(juce::Component&) {}
#endif
} // namespace ProgramIcon
