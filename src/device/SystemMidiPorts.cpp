/*
 * Adapts JUCE's own MIDI input and output classes to the panel's port interfaces, and keeps the
 * device lists cached against a watch of the system sequencer. Each listing stores the watch
 * generation it was taken at. The lists are taken again only when that generation has moved, and
 * they are empty while no sequencer is present. The watch's announcements are taken under the same
 * lock that guards the listings, and the change callback runs only after that lock is released. On
 * Linux, silenceSystemMidiErrors installs an ALSA error handler that prints nothing.
 */
#include "device/SystemMidiPorts.h"

#if JUCE_LINUX
#include <alsa/asoundlib.h>
#endif

namespace
{
// Owns the opened JUCE input and forwards every call to it, so destroying this destroys the JUCE
// input too.
class SystemInput final : public MidiInputPort
{
public:
    explicit SystemInput(std::unique_ptr<juce::MidiInput> in) : input(std::move(in)) {}

    void start() override { input->start(); }
    void stop() override { input->stop(); }
    juce::String getName() const override { return input->getName(); }
    juce::String getIdentifier() const override { return input->getIdentifier(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

class SystemOutput final : public MidiOutputPort
{
public:
    explicit SystemOutput(std::unique_ptr<juce::MidiOutput> out) : output(std::move(out)) {}

    void sendMessageNow(const juce::MidiMessage& message) override { output->sendMessageNow(message); }
    void sendBlockOfMessagesNow(const juce::MidiBuffer& buffer) override
    {
        output->sendBlockOfMessagesNow(buffer);
    }
    juce::String getName() const override { return output->getName(); }
    juce::String getIdentifier() const override { return output->getIdentifier(); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

#if JUCE_LINUX
// Has the signature ALSA expects for its error handler and ignores all of its arguments.
void quietAlsaErrorHandler(const char*, int, const char*, int, const char*, ...) {}
#endif
} // namespace

// The announcement mode is kept as well as handed to the watch, because announcesChanges compares
// against it.
SystemMidiPorts::SystemMidiPorts(MidiDeviceWatch::Announcements heard)
    : watch(MidiDeviceWatch::systemSequencer(), heard), announcements(heard)
{
    watch.onAnnouncements = [this]
    {
        // Announcements are taken under the lock that listed() holds, so a listing cannot run
        // while the generation is being read.
        bool portsChanged = false;
        {
            const juce::ScopedLock sl(lock);
            portsChanged = watch.takeAnnouncements();
        }
        // changed is called outside the lock, and only when the watch reported a change and a
        // callback is set; the panel's destructor clears it to an empty function.
        if (portsChanged && changed)
            changed();
    };
}

// Both conditions must hold; with either missing the answer is false, and the panel then looks at
// the lists at its fast rate.
bool SystemMidiPorts::announcesChanges() const
{
    // The system announces ports (or devices) coming and going; the watch
    // says what else it looks for, and how often it lists again regardless.
    return MidiDeviceWatch::systemAnnounces() && announcements == MidiDeviceWatch::Announcements::heard;
}

void SystemMidiPorts::setChangeCallback(std::function<void()> callback)
{
    changed = std::move(callback);
}

template <typename ListFn>
juce::Array<juce::MidiDeviceInfo> SystemMidiPorts::listed(Listing& listing, ListFn&& list)
{
    const juce::ScopedLock sl(lock);
    const auto generation = watch.generation();

    // Equal generations return the cached copy without asking JUCE. Without a sequencer the list
    // is set empty and JUCE is not asked at all.
    if (generation != listing.generation)
    {
        listing.devices = watch.sequencerPresent() ? list() : juce::Array<juce::MidiDeviceInfo>{};
        listing.generation = generation;
    }

    // Copied out while the lock is still held, so the caller's array stays valid after the lock is
    // released.
    return listing.devices;
}

juce::Array<juce::MidiDeviceInfo> SystemMidiPorts::getInputDevices()
{
    return listed(inputs, [] { return juce::MidiInput::getAvailableDevices(); });
}

juce::Array<juce::MidiDeviceInfo> SystemMidiPorts::getOutputDevices()
{
    return listed(outputs, [] { return juce::MidiOutput::getAvailableDevices(); });
}

// The callback pointer goes straight to JUCE; null comes back whenever JUCE cannot open the
// identifier.
std::unique_ptr<MidiInputPort> SystemMidiPorts::openInput(const juce::String& identifier,
                                                          juce::MidiInputCallback* callback)
{
    if (auto input = juce::MidiInput::openDevice(identifier, callback))
        return std::make_unique<SystemInput>(std::move(input));
    return nullptr;
}

std::unique_ptr<MidiOutputPort> SystemMidiPorts::openOutput(const juce::String& identifier)
{
    if (auto output = juce::MidiOutput::openDevice(identifier))
        return std::make_unique<SystemOutput>(std::move(output));
    return nullptr;
}

SystemMidiPorts& SystemMidiPorts::instance()
{
    // A function-local static, built on the first call with thread-safe initialisation and
    // destroyed at program exit.
    static SystemMidiPorts ports;
    return ports;
}

void SystemMidiPorts::silenceSystemMidiErrors()
{
#if JUCE_LINUX
    snd_lib_error_set_handler(quietAlsaErrorHandler);
#endif
}
