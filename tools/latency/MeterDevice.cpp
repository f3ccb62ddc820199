#include "MeterDevice.h"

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
        if (arrived.wait_until(guard, deadline) == std::cv_status::timeout && next == arrivals.size())
            return false;
    }
}

void MeterDevice::handleMessageFromPanel(const juce::MidiMessage& message)
{
    // Timed first: the rest is the meter's own cost.
    const auto now = Clock::now();
    const auto* data = message.getRawData();
    {
        const std::lock_guard<std::mutex> guard(mutex);
        arrivals.push_back({now, std::vector<std::uint8_t>(data, data + message.getRawDataSize())});
    }
    arrived.notify_all();
}
