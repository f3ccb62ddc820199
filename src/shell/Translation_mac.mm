#include "shell/Translation.h"

juce::StringArray Translation::preferredLanguages()
{
    // The first of the user's preferred languages.
    return {juce::SystemStats::getDisplayLanguage()};
}
