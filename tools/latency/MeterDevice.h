#pragma once

#include "testing/VirtualMidiBus.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// The device's end of the link for the meter: it notes when each message
// from the program arrives, so a waiting thread can tell how long the
// program took to put it on the wire.
class MeterDevice final : public VirtualMidiDevice
{
public:
    using Clock = std::chrono::steady_clock;

    struct Arrival
    {
        Clock::time_point when;
        std::vector<std::uint8_t> bytes;
    };

    MeterDevice() : VirtualMidiDevice("Velmora Q5") {}

    std::size_t count() const;
    // Waits for a message after the first `from` that `matches`; returns its
    // arrival or nothing once `timeout` has passed.
    bool waitFor(std::size_t from, const std::function<bool(const std::vector<std::uint8_t>&)>& matches,
                 std::chrono::milliseconds timeout, Arrival& found);

private:
    void handleMessageFromPanel(const juce::MidiMessage& message) override;

    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Arrival> arrivals;
};
