#pragma once

#include <juce_graphics/juce_graphics.h>

// Decodes a PNG into a premultiplied ARGB image with the same pixels as
// JUCE's own loader, reading the rows straight into the image: the framework
// goes through a full-size copy first, which for the panel's large artwork
// triples the time start-up spends on it. Returns a null image for data that
// cannot be read, where this framework's loader can crash.
juce::Image decodePng(const void* data, size_t size);
