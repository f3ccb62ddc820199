#include "shell/WindowManager.h"

// Windows minimises every window and answers every request to show one.

bool WindowManager::canMinimise(const juce::Component&)
{
    return true;
}

bool WindowManager::mapRequestWasAnswered(const juce::Component&)
{
    return true;
}

void WindowManager::moveTo(juce::Component&, juce::Point<int>) {}
