/*
 * Repeating message-thread timer. On Linux, a nonblocking monotonic timerfd is created at the
 * first start and registered with the Linux event loop. Each readiness calls tick, which reads the
 * expiry count and calls timerCallback while the timer runs. The registered lambda reaches the
 * object only through a weak pointer to self, which the destructor nulls. Elsewhere Forwarder, a
 * juce::Timer, passes its ticks to timerCallback. On both, intervalMs > 0 is what counts as
 * running.
 */
#include "device/LoopTimer.h"

#if JUCE_LINUX

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

LoopTimer::LoopTimer() : self(std::make_shared<LoopTimer*>(this)) {}

LoopTimer::~LoopTimer()
{
    *self = nullptr;
    // fd exists only after a successful start; it is unregistered from the loop before it is
    // closed.
    if (fd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback(fd);
        ::close(fd);
    }
}

void LoopTimer::startTimer(int newIntervalMs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (newIntervalMs <= 0)
    {
        stopTimer();
        return;
    }

    // The descriptor is made once and kept; later starts only rearm it.
    if (fd < 0)
    {
        fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd < 0)
        {
            // Creation failed: intervalMs is still 0, so the timer reports itself stopped.
            jassertfalse;
            return;
        }

        juce::LinuxEventLoop::registerFdCallback(fd,
                                                 [weak = std::weak_ptr<LoopTimer*>(self)](int)
                                                 {
                                                     if (auto owner = weak.lock(); owner && *owner != nullptr)
                                                         (*owner)->tick();
                                                 });
    }

    // Like juce::Timer, a restart counts the whole interval from now.
    intervalMs = newIntervalMs;
    itimerspec period{};
    // For example, 1500 ms gives 1 s and 500000000 ns. it_value is the same, so the first tick
    // comes a full interval after the start.
    period.it_interval.tv_sec = intervalMs / 1000;
    period.it_interval.tv_nsec = (intervalMs % 1000) * 1000000L;
    period.it_value = period.it_interval;
    ::timerfd_settime(fd, 0, &period, nullptr);
}

void LoopTimer::stopTimer()
{
    // Stopping keeps the descriptor open and registered; an all-zero itimerspec disarms it.
    intervalMs = 0;
    if (fd >= 0)
    {
        itimerspec disarmed{};
        ::timerfd_settime(fd, 0, &disarmed, nullptr);
    }
}

void LoopTimer::tick()
{
    std::uint64_t expirations = 0;
    // Reading clears the count; a stopped timer may still have one pending.
    if (::read(fd, &expirations, sizeof expirations) != sizeof expirations || !isTimerRunning())
        return;

    // However many expiries the read reports, timerCallback runs once.
    timerCallback();
}

#else

struct LoopTimer::Forwarder final : juce::Timer
{
    explicit Forwarder(LoopTimer& t) : owner(t) {}
    void timerCallback() override { owner.timerCallback(); }
    LoopTimer& owner;
};

LoopTimer::LoopTimer() : forwarder(std::make_unique<Forwarder>(*this)) {}

LoopTimer::~LoopTimer() = default;

void LoopTimer::startTimer(int newIntervalMs)
{
    // A non-positive interval is stored as 0, so isTimerRunning reports false.
    intervalMs = newIntervalMs > 0 ? newIntervalMs : 0;
    forwarder->startTimer(newIntervalMs);
}

void LoopTimer::stopTimer()
{
    intervalMs = 0;
    forwarder->stopTimer();
}

#endif
