#include "device/MidiDeviceWatch.h"

// CoreMIDI's notifications are not followed: every call is a new generation,
// so every look lists the ports afresh.

bool MidiDeviceWatch::systemAnnounces()
{
    return false;
}

juce::File MidiDeviceWatch::systemSequencer()
{
    return {};
}

const juce::uint32 MidiDeviceWatch::backstopMs = 0;

std::uint64_t MidiDeviceWatch::generation()
{
    present = true;
    return ++current;
}

bool MidiDeviceWatch::takeAnnouncements()
{
    return true;
}

bool MidiDeviceWatch::openWatcher()
{
    return false;
}

void MidiDeviceWatch::closeWatcher() {}
