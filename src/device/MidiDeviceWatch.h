#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>

// Tells whether the system's MIDI ports may have changed since the last
// look, so that the 25 listings a second cost next to nothing while nothing
// happens. A listing taken at one generation holds as long as generation()
// returns the same number.
//
// On Linux it watches the ALSA sequencer's announcements of ports coming,
// going and changing; without a sequencer device there is nothing to list
// at all. On Windows it hears the system's broadcasts of devices coming and
// going. Where it cannot watch, every call is a new generation. Not
// thread-safe: its owner serialises the calls.
class MidiDeviceWatch
{
public:
    // Whether to follow the system's announcements or list again only at
    // the backstop; the tests compare the two on a real USB stack.
    enum class Announcements
    {
        heard,
        ignored
    };

    // The sequencer device whose presence Linux checks; the default is the
    // system's, tests pass their own.
    explicit MidiDeviceWatch(juce::File sequencerDevice = systemSequencer(),
                             Announcements announcements = Announcements::heard);
    ~MidiDeviceWatch();

    std::uint64_t generation();

    // Called on the message thread, from the message loop's watch of the
    // sequencer or the system's broadcast, when announcements are waiting;
    // the owner then calls takeAnnouncements() as it serialises its other
    // calls. Set it before the first generation().
    std::function<void()> onAnnouncements;
    // Reads what the system announced; true if the ports may have changed,
    // which the next generation() then counts.
    bool takeAnnouncements();

    // Whether a sequencer device is there to list ports from; elsewhere the
    // system's MIDI service always is.
    bool sequencerPresent() const { return present; }

    // Whether this system announces its changes at all, so that a quiet
    // watch means quiet ports.
    static bool systemAnnounces();

    // The system's sequencer device, where there is one to watch: none
    // where the MIDI service is always there.
    static juce::File systemSequencer();

    // However quiet the announcements, a listing is taken again this often,
    // in case one was lost or never made.
    static const juce::uint32 backstopMs;

private:
    // The platform file's own helpers, with access to the members below.
    struct Native;

    bool openWatcher();
    void closeWatcher();
    bool drainAnnouncements();

    juce::File device;
    const Announcements announcements;
    bool present = false;
    std::uint64_t current = 1;
    juce::uint32 lastChange = 0;
    void* sequencer = nullptr; // snd_seq_t*, kept out of the header
    int watchedFd = -1;
    void* window = nullptr; // HWND of the window that hears broadcasts
    // Set by that window's procedure, taken under the owner's serialisation.
    std::atomic<bool> broadcastHeard{false};
    bool announced = false;

    JUCE_DECLARE_NON_COPYABLE(MidiDeviceWatch)
};
