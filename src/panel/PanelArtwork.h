#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel's pictures and its display typeface, made once per process.
// preload() starts decoding the pictures for the display's scale and making
// the typeface on worker threads while the window is being set up, and the
// getters wait for what they need.
namespace PanelArtwork
{
// Starts the work; later calls do nothing. Message thread.
void preload();

// The embedded picture at data, through the image cache: the preloaded
// result when there is one, otherwise decoded here. Message thread.
juce::Image image(const char* data, int size);

// The four large pictures, each shown in a component of fixed size.
enum class Picture
{
    background,
    knobRing,
    disconnectGrey,
    disconnectBanner
};

// The picture for painting at a desktop scale: the build's rendition for
// scale 1 or 2, made for its component's size; between them the 2x one
// averaged down to the component's size at that scale; the full-size
// original above 2. The renditions through image().
juce::Image picture(Picture which, float scale);

// The desktop scale of the main display, which preload() prepares for.
float startupScale();

// The typeface of the embedded display font. Message thread.
juce::Typeface::Ptr displayTypeface();
} // namespace PanelArtwork
