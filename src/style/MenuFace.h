#pragma once

#include <juce_graphics/juce_graphics.h>

// The face menu text is set in. The framework's default face has no Chinese
// on Windows nor on most Linux systems, so text that needs it is set in the
// embedded CJK face; other text keeps the default face and never loads the
// embedded one. Menus measure their items with the face they draw them in.
namespace MenuFace
{
// Whether the text holds characters (Chinese) only the embedded face sets.
bool needsEmbeddedFace(const juce::String& text);

// The embedded face at the given height. Made on each call: the menus are
// opened rarely, and the face is let go with the last font that holds it.
juce::Font embedded(float height);

// The embedded face where the text needs it, otherwise the given font.
juce::Font forText(const juce::String& text, const juce::Font& otherwise);
} // namespace MenuFace
