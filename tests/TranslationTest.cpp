/*
 * Checks which language lists get a translation. settingsItemFor asks Translation::forLanguages
 * for a list and falls back to the English text when the result is null. The table pairs each list
 * with the settings item it should produce.
 */
#include "shell/Translation.h"

#include <gtest/gtest.h>

namespace
{
const auto chineseItem =
    juce::String::fromUTF8("\xe5\xbc\x80\xe6\x9c\xba\xe8\x87\xaa\xe5\x8a\xa8\xe5\x90\xaf\xe5\x8a\xa8");

juce::String settingsItemFor(const juce::StringArray& languages)
{
    const auto translation = Translation::forLanguages(languages);
    // A null translation stands for English, so the untranslated source text is the expected item
    // for every non-Chinese case.
    return translation != nullptr ? translation->translate("Start at login") : juce::String("Start at login");
}
} // namespace

TEST(Translation, ChineseForChineseLocalesEnglishOtherwise)
{
    struct Case
    {
        juce::StringArray languages;
        juce::String item;
    };
    const Case cases[] = {
        {{"zh_CN.UTF-8"}, chineseItem},
        {{"zh_TW"}, chineseItem},
        {{"zh-Hans-CN"}, chineseItem},
        {{"zh"}, chineseItem},
        {{"en_US.UTF-8"}, "Start at login"},
        {{"en-GB"}, "Start at login"},
        {{"fr_FR.UTF-8"}, "Start at login"},
        {{"C.UTF-8"}, "Start at login"},
        {{}, "Start at login"},
        // The first language the program has decides; one it lacks is passed over.
        {{"fr_FR", "zh_CN.UTF-8"}, chineseItem},
        {{"en_GB", "zh_CN.UTF-8"}, "Start at login"},
        {{"zh_CN", "en_US"}, chineseItem},
    };
    // On failure, the list is printed joined with colons so the failing case can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(settingsItemFor(c.languages), c.item) << c.languages.joinIntoString(":");
}
