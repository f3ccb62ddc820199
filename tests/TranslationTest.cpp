#include "shell/Translation.h"

#include <BinaryData.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
const auto chineseItem =
    juce::String::fromUTF8("\xe5\xbc\x80\xe6\x9c\xba\xe8\x87\xaa\xe5\x8a\xa8\xe5\x90\xaf\xe5\x8a\xa8");

juce::String settingsItemFor(const juce::StringArray& languages)
{
    const auto translation = Translation::forLanguages(languages);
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
    for (const auto& c : cases)
        EXPECT_EQ(settingsItemFor(c.languages), c.item) << c.languages.joinIntoString(":");
}

TEST(Translation, TheEmbeddedMenuFaceSetsEveryTranslatedText)
{
    const auto translation = Translation::forLanguages({"zh_CN"});
    ASSERT_NE(translation, nullptr);
    const auto& mappings = translation->getMappings();
    // The settings item and the tray's two.
    EXPECT_EQ(mappings.size(), 3);

    const juce::Font face(juce::Typeface::createSystemTypefaceFor(
        BinaryData::font_Menu_otf, static_cast<size_t>(BinaryData::font_Menu_otfSize)));
    const auto outlineOf = [&](const juce::String& character)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(face, character, 0.0f, 0.0f);
        juce::Path outline;
        if (glyphs.getNumGlyphs() == 1)
            glyphs.getGlyph(0).createPath(outline);
        return outline.toString();
    };
    // What the face draws for a character it lacks; the check can fail.
    const auto missing = outlineOf(juce::String::charToString(0x0416));
    EXPECT_EQ(outlineOf(juce::String::charToString(0x4E2D)), missing);

    for (const auto& text : mappings.getAllValues())
        for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        {
            const auto outline = outlineOf(juce::String::charToString(*p));
            EXPECT_FALSE(outline.isEmpty() || outline == missing)
                << text << ": " << juce::String::charToString(*p);
        }
}
