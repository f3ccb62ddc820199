#pragma once

#include <juce_events/juce_events.h>

#include <memory>

// A repeating timer for the message thread, with juce::Timer's calls. On
// Linux its ticks come from a timerfd that the message loop polls itself, so
// a tick wakes only the message thread: the framework's timers go through a
// timer thread that wakes twice more for each tick. Elsewhere it is a
// juce::Timer. Ticks that were missed while the thread was busy are given as
// one, as juce::Timer does. Message thread only.
class LoopTimer
{
public:
    LoopTimer();
    virtual ~LoopTimer();

    virtual void timerCallback() = 0;

    void startTimer(int intervalMs);
    void stopTimer();
    bool isTimerRunning() const { return intervalMs > 0; }
    int getTimerInterval() const { return intervalMs; }

private:
    int intervalMs = 0;

#if JUCE_LINUX
    void tick();

    int fd = -1;
    // Cleared when the timer goes, so a tick the loop had already collected
    // in the same round reaches nothing.
    std::shared_ptr<LoopTimer*> self;
#else
    struct Forwarder;
    std::unique_ptr<Forwarder> forwarder;
#endif

    JUCE_DECLARE_NON_COPYABLE(LoopTimer)
};
