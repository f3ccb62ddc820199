/*
 * Reads this start's launch notice from the environment; an unset variable leaves its field empty.
 */
#include "shell/SingleInstance.h"

SingleInstance::Request SingleInstance::requestOfThisStart()
{
    return {juce::SystemStats::getEnvironmentVariable("DESKTOP_STARTUP_ID", {}),
            juce::SystemStats::getEnvironmentVariable("XDG_ACTIVATION_TOKEN", {})};
}
