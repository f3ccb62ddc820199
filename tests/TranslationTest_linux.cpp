#include "shell/Translation.h"

#include <BinaryData.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Sets the locale variables for one case and puts back what was there.
class LocaleVariables
{
public:
    LocaleVariables()
    {
        for (const auto* name : names)
            if (const auto* value = std::getenv(name))
                saved.set(name, value);
    }

    ~LocaleVariables()
    {
        for (const auto* name : names)
            if (saved.containsKey(name))
                setenv(name, saved[name].toRawUTF8(), 1);
            else
                unsetenv(name);
    }

    void use(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto* name : names)
            unsetenv(name);
        for (const auto& [name, value] : values)
            setenv(name, value, 1);
    }

private:
    static constexpr const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    juce::StringPairArray saved;
};
} // namespace

// As gettext picks the language of messages.
TEST(Translation, TheLanguageOfMessagesFromTheLocaleVariables)
{
    struct Case
    {
        std::initializer_list<std::pair<const char*, const char*>> variables;
        bool chinese;
    };
    const Case cases[] = {
        {{{"LANG", "zh_CN.UTF-8"}}, true},
        {{{"LANG", "en_US.UTF-8"}}, false},
        {{}, false},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, true},
        {{{"LANG", "zh_CN.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, false},
        {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LC_ALL", "zh_SG.UTF-8"}}, true},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr:zh_CN"}}, true},
        {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en_GB:zh_CN"}}, false},
        // LANGUAGE counts only where the locale is not C.
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "zh_CN"}}, false},
        {{{"LANGUAGE", "zh_CN"}}, false},
    };

    LocaleVariables variables;
    for (const auto& c : cases)
    {
        variables.use(c.variables);
        const auto languages = Translation::preferredLanguages();
        EXPECT_EQ(Translation::forLanguages(languages) != nullptr, c.chinese)
            << languages.joinIntoString(":");
    }
}

// The face is a subset: every character of the translations must be in it.
// Checked here, where the framework sets text in the face alone; Windows
// fills in missing characters from other fonts.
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
