/*
 * Holds one raw MIDI node of a sound card, found by the card's id and opened lazily, behind a
 * mutex. read, called from one reading thread, reopens the node when none is open, then polls and
 * reads without holding the lock. A failed read closes the descriptor, and the next read looks up
 * the card again. write holds the lock for the whole buffer and never reopens, so while the card
 * is away it fails at once.
 */
#include "GadgetMidiPort.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <unistd.h>

GadgetMidiPort::~GadgetMidiPort()
{
    const std::lock_guard<std::mutex> guard(lock);
    closeLocked();
}

std::string GadgetMidiPort::findNode() const
{
    // Scans cards 0 to 31 and takes device 0 of the first card whose id matches. Numbers with no
    // card fail to read and are skipped.
    for (int card = 0; card < 32; ++card)
    {
        std::ifstream file("/proc/asound/card" + std::to_string(card) + "/id");
        std::string cardId;
        if (file >> cardId && cardId == id)
            return "/dev/snd/midiC" + std::to_string(card) + "D0";
    }
    return {};
}

void GadgetMidiPort::closeLocked()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    // Clearing node makes nodePath empty while closed.
    node.clear();
}

bool GadgetMidiPort::reopen()
{
    const std::lock_guard<std::mutex> guard(lock);
    if (fd >= 0)
        return true;

    const auto path = findNode();
    if (path.empty())
        return false;

    // Non-blocking, so read relies on poll for waiting and write on its own POLLOUT loop.
    const auto opened = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0)
        return false;

    fd = opened;
    node = path;
    return true;
}

std::vector<std::uint8_t> GadgetMidiPort::read(int timeoutMs)
{
    if (!reopen())
    {
        ::usleep(static_cast<useconds_t>(std::min(timeoutMs, 20)) * 1000);
        return {};
    }

    int current;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // The descriptor is copied and the lock released so a writer is not held off during the
        // poll, which can last up to timeoutMs.
        current = fd;
    }

    pollfd watch{current, POLLIN, 0};
    if (::poll(&watch, 1, timeoutMs) <= 0)
        return {};

    std::vector<std::uint8_t> bytes(4096);
    const auto got = ::read(current, bytes.data(), bytes.size());
    if (got > 0)
    {
        bytes.resize(static_cast<std::size_t>(got));
        return bytes;
    }

    if (got == 0 || (errno != EAGAIN && errno != EINTR))
    {
        // The card is gone (ENODEV after an unplug): take it up again later.
        const std::lock_guard<std::mutex> guard(lock);
        // Closes only if the descriptor is still the one that failed.
        if (fd == current)
            closeLocked();
    }
    return {};
}

bool GadgetMidiPort::write(const std::uint8_t* data, std::size_t size)
{
    const std::lock_guard<std::mutex> guard(lock);
    std::size_t done = 0;
    int idleWaits = 0;

    while (done < size)
    {
        // A closed port fails the write at once, because write never reopens.
        if (fd < 0)
            return false;

        // A partial write continues from where it stopped.
        const auto wrote = ::write(fd, data + done, size - done);
        if (wrote > 0)
        {
            done += static_cast<std::size_t>(wrote);
            idleWaits = 0;
            continue;
        }

        // The reading thread notices a card that went away and closes it.
        if (wrote < 0 && errno != EAGAIN && errno != EINTR)
            return false;

        // Nobody reads on the host side: give up after a second of no room.
        pollfd watch{fd, POLLOUT, 0};
        // Only waits that time out count, and any progress resets them. The 11th consecutive 100
        // ms timeout, about 1.1 s, gives up.
        if (::poll(&watch, 1, 100) <= 0 && ++idleWaits > 10)
            return false;
    }
    return true;
}

bool GadgetMidiPort::isOpen() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return fd >= 0;
}

std::string GadgetMidiPort::nodePath() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return node;
}
