#pragma once

#include <juce_graphics/juce_graphics.h>

// A picture shrunk to the given size, each new pixel the average of the
// source area it covers (premultiplied, so edges keep their alpha): a
// rendition taken down to a desktop scale between those it was made for,
// without the aliasing of the framework's two-by-two sampling. The size must
// not be larger than the source's.
juce::Image areaAverage(const juce::Image& source, int width, int height);
