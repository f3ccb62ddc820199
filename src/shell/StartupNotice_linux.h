#pragma once

#include <juce_core/juce_core.h>

// The X11 startup-notification protocol: tells the launcher that a start it
// announced (DESKTOP_STARTUP_ID) is over, so its busy pointer or launch
// feedback ends at once instead of timing out.
namespace StartupNotice
{
void finish(const juce::String& startupId);
}
