#include "device/MidiDeviceWatch.h"

// What every platform shares; each platform's watch is in a file of its own.

MidiDeviceWatch::MidiDeviceWatch(juce::File sequencerDevice, Announcements heard)
    : device(std::move(sequencerDevice)), announcements(heard)
{
}

MidiDeviceWatch::~MidiDeviceWatch()
{
    closeWatcher();
}
