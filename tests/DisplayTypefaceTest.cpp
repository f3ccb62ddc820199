// The display typeface made with FreeType from the embedded font against the
// one the framework's own loader makes from the same bytes: the same glyphs,
// the same metrics, the same pixels.

#include "TestSupport.h"

#include "panel/DisplayTypeface.h"
#include "panel/PanelArtwork.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
juce::Image render(const juce::Font& font, const juce::String& text)
{
    juce::Image image(juce::Image::ARGB, 400, 100, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setColour(juce::Colours::orange);
    g.setFont(font);
    g.drawText(text, image.getBounds().toFloat().reduced(3.3f, 1.7f), juce::Justification::centred, false);
    return image;
}

int differingPixels(const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return count;
}
} // namespace

TEST(DisplayTypeface, SameGlyphsMetricsAndPixelsAsTheFrameworksLoader)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "Windows' own loader is GDI's, which names, hints and lays out glyphs its own way; "
                    "the panel's face is made the same way everywhere, and this holds where the framework "
                    "also uses FreeType";
#endif
    const auto* data = BinaryData::font_Display_otf;
    const auto size = static_cast<size_t>(BinaryData::font_Display_otfSize);
    const auto ours = makeTypefaceFromFontData(data, size);
    const auto framework = juce::Typeface::createSystemTypefaceFor(data, size);
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(framework, nullptr);
    EXPECT_EQ(PanelArtwork::displayTypeface()->getName(), framework->getName());
    EXPECT_EQ(ours->getName(), framework->getName());
    EXPECT_EQ(ours->getStyle(), framework->getStyle());
    EXPECT_FLOAT_EQ(ours->getAscent(), framework->getAscent());
    EXPECT_FLOAT_EQ(ours->getDescent(), framework->getDescent());

    // Every printable character the font has, alone and in the read-out's
    // and the captions' texts, at the read-out's size and the captions'.
    juce::String everyCharacter;
    for (juce::juce_wchar c = 33; c < 127; ++c)
        everyCharacter << juce::String::charToString(c);
    for (const auto& text : {everyCharacter, juce::String("30"), juce::String("12.3"), juce::String("26.0"),
                             juce::String("INST"), juce::String("LINE"), juce::String("DISCONNECT")})
        for (const float height : {60.0f, 17.0f, 13.5f})
        {
            const auto ourFont = juce::Font(ours).withHeight(height);
            const auto theirFont = juce::Font(framework).withHeight(height);
            EXPECT_FLOAT_EQ(ourFont.getStringWidthFloat(text), theirFont.getStringWidthFloat(text))
                << text << " at " << height;
            const auto drawn = render(ourFont, text);
            EXPECT_EQ(differingPixels(drawn, render(theirFont, text)), 0) << text << " at " << height;
        }

    // Garbage is no font.
    const char notAFont[] = "certainly not a font file";
    EXPECT_EQ(makeTypefaceFromFontData(notAFont, sizeof(notAFont)), nullptr);
}
