/*
 * Picks a built-in translation from the user's list of languages. Each entry is cut to a bare
 * lower-case language code, and the first entry that is English or Chinese decides; English means
 * no mappings at all.
 */
#include "shell/Translation.h"

namespace
{
// The framework's translation-file format. The settings item is the design's
// own Chinese text.
constexpr const char* chineseSimplified = R"(language: Chinese (Simplified)
countries: cn sg

"Start at login" = "开机自动启动"
"Show" = "显示"
"Exit" = "退出"
)";

// "zh_CN.UTF-8", "zh-Hans-CN", "zh" -> "zh"; "C", "POSIX" -> "".
juce::String languageCode(const juce::String& locale)
{
    const auto code = locale.upToFirstOccurrenceOf("_", false, false)
                          .upToFirstOccurrenceOf("-", false, false)
                          .upToFirstOccurrenceOf(".", false, false)
                          .upToFirstOccurrenceOf("@", false, false)
                          .trim()
                          .toLowerCase();
    return code == "c" || code == "posix" ? juce::String() : code;
}
} // namespace

std::unique_ptr<juce::LocalisedStrings> Translation::forLanguages(const juce::StringArray& languages)
{
    for (const auto& language : languages)
    {
        const auto code = languageCode(language);
        // English ends the search empty-handed, so a Chinese entry later in the list is never
        // reached.
        if (code == "en")
            return {};
        if (code == "zh")
            return std::make_unique<juce::LocalisedStrings>(juce::String::fromUTF8(chineseSimplified), false);
    }
    return {};
}

void Translation::useUsersLanguage()
{
    // The mappings take the released pointer; a null one, for English or no match, leaves TRANS
    // giving the texts as written.
    juce::LocalisedStrings::setCurrentMappings(forLanguages(preferredLanguages()).release());
}
