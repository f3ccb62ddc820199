/*
 * Records every message that reaches the meter's device end, with the time it arrived, in one list
 * guarded by a mutex. The meter thread takes count() before acting, then waitFor blocks until a
 * matching message appears at or after that index. The bus variant stamps each message the moment
 * the panel hands it over. The gadget variant runs a reader thread that polls the port,
 * reassembles messages from the bytes, and stamps each one with the time of the read that
 * completed it.
 */
#include "MeterDevice.h"

#include "../usb-device/GadgetMidiPort.h"
#include "testing/MidiByteStream.h"

std::size_t MeterDevice::count() const
{
    const std::lock_guard<std::mutex> guard(mutex);
    return arrivals.size();
}

bool MeterDevice::waitFor(std::size_t from,
                          const std::function<bool(const std::vector<std::uint8_t>&)>& matches,
                          std::chrono::milliseconds timeout, Arrival& found)
{
    const auto deadline = Clock::now() + timeout;
    std::unique_lock<std::mutex> guard(mutex);
    // next survives each wait, so arrivals that were already checked are never checked again.
    for (auto next = from;;)
    {
        for (; next < arrivals.size(); ++next)
        {
            if (matches(arrivals[next].bytes))
            {
                found = arrivals[next];
                return true;
            }
        }
        // Fails only once the deadline has passed and nothing is left unchecked. A spurious
        // wake-up, or an arrival just at the timeout, is simply rescanned.
        if (arrived.wait_until(guard, deadline) == std::cv_status::timeout && next == arrivals.size())
            return false;
    }
}

void MeterDevice::noteArrival(Clock::time_point when, std::vector<std::uint8_t> bytes)
{
    {
        const std::lock_guard<std::mutex> guard(mutex);
        arrivals.push_back({when, std::move(bytes)});
    }
    // Notified after the lock is released, so woken waiters do not block on it straight away.
    arrived.notify_all();
}

void BusMeterDevice::handleMessageFromPanel(const juce::MidiMessage& message)
{
    // Timed first: the rest is the meter's own cost.
    const auto now = Clock::now();
    const auto* data = message.getRawData();
    noteArrival(now, std::vector<std::uint8_t>(data, data + message.getRawDataSize()));
}

GadgetMeterDevice::GadgetMeterDevice(const std::string& cardId)
    : port(std::make_unique<GadgetMidiPort>(cardId)), reader([this] { read(); })
{
}

GadgetMeterDevice::~GadgetMeterDevice()
{
    stopping = true;
    // The reader sees stopping only after its current read returns.
    reader.join();
}

void GadgetMeterDevice::send(const juce::MidiMessage& message)
{
    port->write(message.getRawData(), static_cast<std::size_t>(message.getRawDataSize()));
}

void GadgetMeterDevice::read()
{
    // A message counts as arrived with the read that completes it.
    Clock::time_point readAt;
    MidiByteStream stream([&](const MidiByteStream::Bytes& bytes) { noteArrival(readAt, bytes); });
    while (!stopping)
    {
        const auto bytes = port->read(50);
        // Taken before feeding, so every message completed by these bytes shares this time.
        readAt = Clock::now();
        if (!bytes.empty())
            stream.feed(bytes.data(), bytes.size());
    }
}
