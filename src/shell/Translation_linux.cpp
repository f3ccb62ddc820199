#include "shell/Translation.h"

#include <cstdlib>

juce::StringArray Translation::preferredLanguages()
{
    // As gettext reads them: the locale of messages from LC_ALL, LC_MESSAGES
    // or LANG, the first one set; unless that is the C locale, LANGUAGE lists
    // the languages to try before it.
    const auto variable = [](const char* name) { return juce::String::fromUTF8(std::getenv(name)); };

    juce::String messages;
    for (const auto* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (messages = variable(name); messages.isNotEmpty())
            break;

    const auto bare = messages.upToFirstOccurrenceOf(".", false, false);
    if (messages.isEmpty() || bare == "C" || bare == "POSIX")
        return {};

    auto languages = juce::StringArray::fromTokens(variable("LANGUAGE"), ":", "");
    languages.removeEmptyStrings();
    languages.add(messages);
    return languages;
}
