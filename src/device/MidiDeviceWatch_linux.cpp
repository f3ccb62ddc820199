#include "device/MidiDeviceWatch.h"

#include <juce_events/juce_events.h>

#include <alsa/asoundlib.h>
#include <poll.h>

// The ALSA sequencer announces every port coming, going and changing.
bool MidiDeviceWatch::systemAnnounces()
{
    return true;
}

juce::File MidiDeviceWatch::systemSequencer()
{
    return juce::File("/dev/snd/seq");
}

// The announcements miss nothing the watch cannot tell: a full buffer is an
// error that makes it start over, and the sequencer's own coming and going
// is looked for at every call. What is left is a subscription to the
// announcements taken away by another program, which leaves the watch deaf
// until this listing. Each listing wakes the program several times in the
// kernel's sequencer, so it is rare.
const juce::uint32 MidiDeviceWatch::backstopMs = 10000;

namespace
{
snd_seq_t* handleOf(void* sequencer)
{
    return static_cast<snd_seq_t*>(sequencer);
}

bool changesTheList(const snd_seq_event_t& event)
{
    // Clients that come and go without ports do not change the list; the
    // framework's own listing is one of them, so counting it would relist
    // forever.
    switch (event.type)
    {
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
    case SND_SEQ_EVENT_CLIENT_CHANGE:
        return true;
    default:
        return false;
    }
}
} // namespace

std::uint64_t MidiDeviceWatch::generation()
{
    const auto now = juce::Time::getMillisecondCounter();
    const bool nowPresent = device.exists();

    if (nowPresent != present)
    {
        present = nowPresent;
        closeWatcher();
        lastChange = now;
        return ++current;
    }

    // No sequencer: nothing to list, and nothing will change until one comes.
    if (!present)
        return current;

    if (announcements == Announcements::heard && sequencer == nullptr && !openWatcher())
        return ++current;

    if ((sequencer != nullptr && drainAnnouncements()) || announced || now - lastChange >= backstopMs)
    {
        announced = false;
        lastChange = now;
        ++current;
    }

    return current;
}

bool MidiDeviceWatch::takeAnnouncements()
{
    if (sequencer != nullptr && drainAnnouncements())
        announced = true;
    return announced;
}

bool MidiDeviceWatch::openWatcher()
{
    snd_seq_t* handle = nullptr;
    if (snd_seq_open(&handle, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
        return false;

    snd_seq_set_client_name(handle, "Q5 Control Panel device watch");
    // Only the announcements can reach this port: nobody may subscribe to it
    // and listings leave it out.
    const auto port = snd_seq_create_simple_port(handle, "announcements",
                                                 SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                 SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0 ||
        snd_seq_connect_from(handle, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0)
    {
        snd_seq_close(handle);
        return false;
    }

    sequencer = handle;

    // The message loop watches the announcements, so that a change is noticed
    // as it happens rather than at the owner's next look.
    pollfd descriptor{};
    if (onAnnouncements && snd_seq_poll_descriptors(handle, &descriptor, 1, POLLIN) == 1)
    {
        watchedFd = descriptor.fd;
        juce::LinuxEventLoop::registerFdCallback(watchedFd,
                                                 [this](int)
                                                 {
                                                     if (onAnnouncements)
                                                         onAnnouncements();
                                                 });
    }
    return true;
}

void MidiDeviceWatch::closeWatcher()
{
    if (watchedFd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback(watchedFd);
    watchedFd = -1;
    if (sequencer != nullptr)
        snd_seq_close(handleOf(sequencer));
    sequencer = nullptr;
}

bool MidiDeviceWatch::drainAnnouncements()
{
    bool changed = false;

    while (snd_seq_event_input_pending(handleOf(sequencer), 1) > 0)
    {
        snd_seq_event_t* event = nullptr;
        const auto result = snd_seq_event_input(handleOf(sequencer), &event);
        if (result == -EAGAIN)
            break;

        if (result < 0 || event == nullptr)
        {
            // Lost announcements (a full buffer) or a broken client: start
            // over and take a fresh listing.
            closeWatcher();
            return true;
        }

        changed = changed || changesTheList(*event);
    }

    return changed;
}
