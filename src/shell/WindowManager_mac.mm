#include "shell/WindowManager.h"

bool WindowManager::canMinimise(const juce::Component&)
{
    return true;
}

bool WindowManager::mapRequestWasAnswered(const juce::Component&)
{
    return true;
}

void WindowManager::moveTo(juce::Component&, juce::Point<int>) {}
