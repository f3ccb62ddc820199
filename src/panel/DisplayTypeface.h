#pragma once

#include <juce_graphics/juce_graphics.h>

// A typeface made with FreeType straight from a font file's bytes, every
// glyph the font has loaded at once, in the units and the orientation the
// framework's own loader uses: the same outlines, advances and ascent. The
// framework's loader would first open every font file installed on the
// system to list them, which on a desktop with many fonts takes longer than
// the rest of the panel's start-up. Any thread; the result is immutable once
// made. Null when the data is not a font FreeType reads.
juce::Typeface::Ptr makeTypefaceFromFontData(const void* data, size_t size);
