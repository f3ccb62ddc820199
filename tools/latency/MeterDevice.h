#pragma once

#include "testing/VirtualMidiBus.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The device's end of the link for the meter: it notes when each message
// from the program arrives, so a waiting thread can tell how long the
// program took to put it on the wire.
class MeterDevice
{
public:
    using Clock = std::chrono::steady_clock;

    struct Arrival
    {
        Clock::time_point when;
        std::vector<std::uint8_t> bytes;
    };

    virtual ~MeterDevice() = default;

    // Sends as the device does, from the meter's thread.
    virtual void send(const juce::MidiMessage& message) = 0;

    std::size_t count() const;
    // Waits for a message after the first `from` that `matches`; returns its
    // arrival or nothing once `timeout` has passed.
    bool waitFor(std::size_t from, const std::function<bool(const std::vector<std::uint8_t>&)>& matches,
                 std::chrono::milliseconds timeout, Arrival& found);

protected:
    void noteArrival(Clock::time_point when, std::vector<std::uint8_t> bytes);

private:
    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Arrival> arrivals;
};

// On the in-memory bus, which delivers on a MIDI thread of its own.
class BusMeterDevice final : public MeterDevice, public VirtualMidiDevice
{
public:
    BusMeterDevice() : VirtualMidiDevice("Velmora Q5") {}

    void send(const juce::MidiMessage& message) override { VirtualMidiDevice::send(message); }

private:
    void handleMessageFromPanel(const juce::MidiMessage& message) override;
};

class GadgetMidiPort;

// On the raw MIDI port of an emulated USB device's own side (the USB lane's
// gadget): the program reaches it through the system's MIDI service, the
// kernel's USB MIDI driver and the USB stack.
class GadgetMeterDevice final : public MeterDevice
{
public:
    explicit GadgetMeterDevice(const std::string& cardId);
    ~GadgetMeterDevice() override;

    void send(const juce::MidiMessage& message) override;

private:
    void read();

    std::unique_ptr<GadgetMidiPort> port;
    std::atomic<bool> stopping{false};
    std::thread reader;
};
