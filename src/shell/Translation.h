#pragma once

#include <juce_core/juce_core.h>

// The language of the program's own texts (the settings menu, the tray menu),
// chosen once at start from the user's locale. English is the texts as
// written; the other languages are translations built into the program,
// used through the framework's TRANS.
namespace Translation
{
// The user's languages, most wanted first, as the platform lists them
// (e.g. "zh_CN.UTF-8", "zh-Hans-CN", "en_GB"). Platform door.
juce::StringArray preferredLanguages();

// The built-in translation for the first of the given languages that the
// program has (English included: it stops the search); nullptr for English.
std::unique_ptr<juce::LocalisedStrings> forLanguages(const juce::StringArray& languages);

// Makes the user's language the one TRANS uses.
void useUsersLanguage();
} // namespace Translation
