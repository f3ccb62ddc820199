#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Hiding and showing the whole application, as the desktop's own hide command
// does: every window leaves the screen, the process and its tray icon stay.
namespace AppVisibility
{
void hideApplication(juce::ResizableWindow& mainWindow);
void showApplication(juce::ResizableWindow& mainWindow);
bool isApplicationHidden();
// A window set up but never shown, as at a start in the tray: the
// application counts as hidden, and showing it brings the window up.
void startHidden(juce::ResizableWindow& mainWindow);
} // namespace AppVisibility
