#include "shell/WindowIcon.h"

// Windows on this desktop have no icons of their own: the Dock shows the
// bundle's.
void WindowIcon::apply(juce::Component&) {}
