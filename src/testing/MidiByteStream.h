#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Cuts a raw MIDI byte stream, as a device's port delivers it, into
// messages: running status, real-time bytes inside a SysEx, and a SysEx cut
// off by another status byte (delivered as it stands, without its F7).
// Data bytes with no status before them come out one at a time.
class MidiByteStream
{
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit MidiByteStream(std::function<void(const Bytes&)> onMessage) : deliver(std::move(onMessage)) {}

    void feed(const std::uint8_t* data, std::size_t size);
    void feed(std::uint8_t byte);

    // Forgets a message in progress, as after the port went away.
    void reset();

private:
    static int dataBytesAfter(std::uint8_t status);

    std::function<void(const Bytes&)> deliver;
    Bytes sysex, pending;
    bool inSysex = false;
    std::uint8_t runningStatus = 0;
};
