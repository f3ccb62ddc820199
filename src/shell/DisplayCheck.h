#pragma once

#include <juce_core/juce_core.h>

namespace q5
{
// Why the panel found no display to open its window on, in words a user can
// act on: a missing client library is not the same as no display running.
juce::String whyNoDisplay();
} // namespace q5
