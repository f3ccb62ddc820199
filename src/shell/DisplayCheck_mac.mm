#include "shell/DisplayCheck.h"

namespace q5
{
juce::String whyNoDisplay()
{
    return "no display to show the panel on";
}
} // namespace q5
