/*
 * Decides for each string whether menu text needs the embedded CJK face, and builds that face from
 * the bundled font data at the height of the font it replaces.
 */
#include "style/MenuFace.h"

#include <BinaryData.h>

bool MenuFace::needsEmbeddedFace(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        // For example, 0x4E00 lies in the first range and ends the scan at once. Text with no such
        // character runs to the end and gives false.
        const auto c = *p;
        // CJK radicals and symbols to unified ideographs, compatibility
        // ideographs, full-width forms.
        if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF))
            return true;
    }
    return false;
}

juce::Font MenuFace::embedded(float height)
{
    return juce::Font{juce::Typeface::createSystemTypefaceFor(
                          BinaryData::font_Menu_otf, static_cast<size_t>(BinaryData::font_Menu_otfSize))}
        .withHeight(height);
}

juce::Font MenuFace::forText(const juce::String& text, const juce::Font& otherwise)
{
    // Only the height is carried over; every other setting of otherwise is dropped for the
    // embedded face.
    return needsEmbeddedFace(text) ? embedded(otherwise.getHeight()) : otherwise;
}
