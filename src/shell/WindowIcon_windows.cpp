#include "shell/WindowIcon.h"

// The framework gives every window the icon of the program's file, whose
// resources carry the program's icon in all its sizes.
void WindowIcon::apply(juce::Component&) {}
