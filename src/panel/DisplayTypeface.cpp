/*
 * Builds a JUCE CustomTypeface straight from font bytes in memory with FreeType. load creates a
 * FreeType library and face that live only for the call. It walks every character in the face's
 * character map and decomposes each glyph outline through the four callbacks into a juce::Path,
 * which is added with its advance. If the font has kerning, every pair of loaded characters is
 * then looked up. All coordinates and widths are divided by ascender minus descender, and y is
 * negated so that it grows downward.
 */
#include "panel/DisplayTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace
{
// The outline walk adds to a path in font units, flipped so y grows down,
// scaled so that ascent plus descent is 1: the framework's glyph space.
struct OutlineTarget
{
    juce::Path& path;
    // 1 divided by the font's ascender minus descender, in font units.
    float scale;

    // With 1000 units high, the point (500, 700) becomes (0.5, -0.7), which is above the baseline.
    juce::Point<float> at(const FT_Vector* v) const
    {
        return {static_cast<float>(v->x) * scale, -static_cast<float>(v->y) * scale};
    }
};

// A new contour closes the one before it first. Returning 0 tells FreeType to continue, while any
// other value would stop the decomposition.
int moveTo(const FT_Vector* to, void* user)
{
    auto& t = *static_cast<OutlineTarget*>(user);
    if (!t.path.isEmpty())
        t.path.closeSubPath();
    t.path.startNewSubPath(t.at(to));
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    auto& t = *static_cast<OutlineTarget*>(user);
    t.path.lineTo(t.at(to));
    return 0;
}

// FreeType's conic segment is a quadratic Bézier, so it maps directly onto quadraticTo.
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto& t = *static_cast<OutlineTarget*>(user);
    t.path.quadraticTo(t.at(control), t.at(to));
    return 0;
}

int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto& t = *static_cast<OutlineTarget*>(user);
    t.path.cubicTo(t.at(control1), t.at(control2), t.at(to));
    return 0;
}

class FontDataTypeface final : public juce::CustomTypeface
{
public:
    // False when FreeType could not read the data.
    bool load(const void* data, size_t size)
    {
        // The library is created here and released at the end of load, so no FreeType object
        // outlives the call.
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return false;

        FT_Face face = nullptr;
        // Face 0 is read from the caller's bytes in place; they stay valid until FT_Done_Face
        // because both happen inside this call.
        const bool loaded = FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data),
                                               static_cast<FT_Long>(size), 0, &face) == 0;
        if (loaded)
        {
            addEveryGlyph(face);
            // The face is released before the library that created it, in the order FreeType
            // requires.
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
        return loaded;
    }

private:
    void addEveryGlyph(FT_Face face)
    {
        // FreeType's descender is negative. For example, an ascender of 800 and a descender of
        // -200 give 1000 units, so the ascent becomes 0.8.
        const auto unitsHigh = static_cast<float>(face->ascender - face->descender);
        setCharacteristics(juce::String::fromUTF8(face->family_name != nullptr ? face->family_name : ""),
                           juce::String::fromUTF8(face->style_name != nullptr ? face->style_name : ""),
                           static_cast<float>(face->ascender) / unitsHigh, L' ');

        // A shift and delta of 0 pass the coordinates to the callbacks unchanged.
        const FT_Outline_Funcs walk{moveTo, lineTo, conicTo, cubicTo, 0, 0};
        juce::Array<std::pair<juce::juce_wchar, FT_UInt>> loaded;

        FT_UInt glyphIndex = 0;
        // glyphIndex becomes 0 when the map has no more characters, which ends the loop; with an
        // empty map no glyph is loaded at all.
        for (auto code = FT_Get_First_Char(face, &glyphIndex); glyphIndex != 0;
             code = FT_Get_Next_Char(face, code, &glyphIndex))
        {
            // NO_SCALE keeps font units so that the division by unitsHigh applies. Glyphs that
            // fail to load or carry no outline, such as bitmap-only ones, are skipped.
            if (FT_Load_Glyph(face, glyphIndex,
                              FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM |
                                  FT_LOAD_NO_HINTING) != 0 ||
                face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
                continue;

            juce::Path shape;
            OutlineTarget target{shape, 1.0f / unitsHigh};
            if (FT_Outline_Decompose(&face->glyph->outline, &walk, &target) != 0)
                continue;
            // moveTo closes only earlier contours, so the last contour is closed here.
            if (!shape.isEmpty())
                shape.closeSubPath();

            const auto character = static_cast<juce::juce_wchar>(code);
            // The advance is in font units because of NO_SCALE, so it is divided like the outline.
            addGlyph(character, shape, static_cast<float>(face->glyph->metrics.horiAdvance) / unitsHigh);
            // Remembered with its glyph index, because the kerning lookup takes indices while
            // addKerningPair takes characters.
            loaded.add({character, glyphIndex});
        }

        // Pair kerning from the font's kern table, where it has one.
        if (!FT_HAS_KERNING(face))
            return;
        // Every ordered pair is looked up, so 300 loaded characters cost 90,000 calls. Only pairs
        // with a non-zero horizontal value are added.
        for (const auto& [left, leftIndex] : loaded)
            for (const auto& [right, rightIndex] : loaded)
            {
                FT_Vector kerning{};
                if (FT_Get_Kerning(face, leftIndex, rightIndex, FT_KERNING_UNSCALED, &kerning) == 0 &&
                    kerning.x != 0)
                    addKerningPair(left, right, static_cast<float>(kerning.x) / unitsHigh);
            }
    }
};
} // namespace

// On failure the unique_ptr deletes the typeface. On success it is released into the
// reference-counted Ptr, which then owns it.
juce::Typeface::Ptr makeTypefaceFromFontData(const void* data, size_t size)
{
    auto typeface = std::make_unique<FontDataTypeface>();
    if (!typeface->load(data, size))
        return nullptr;
    return typeface.release();
}
