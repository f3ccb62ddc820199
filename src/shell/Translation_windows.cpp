#include "shell/Translation.h"

juce::StringArray Translation::preferredLanguages()
{
    // The first of the user's interface languages (GetUserPreferredUILanguages).
    return {juce::SystemStats::getDisplayLanguage()};
}
