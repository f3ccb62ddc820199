#pragma once

// For the Linux files that speak to the X server themselves: the X11 window
// of a component on the desktop, 0 when it has none. Needs the X11 headers,
// which come with juce_gui_basics when JUCE_GUI_BASICS_INCLUDE_XHEADERS is
// set before it is first included.
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
inline ::Window x11WindowOf(const juce::Component& component)
{
    return static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(component.getWindowHandle()));
}
#endif
