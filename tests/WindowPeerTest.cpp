// The window peer's refresh-rate timer and the message-loop timer: an idle
// window and a ticking panel leave the framework's timer thread asleep.

#include "TestSupport.h"

#include "device/LoopTimer.h"

#include <gtest/gtest.h>

namespace
{
// Voluntary context switches of the framework's timer thread: each is one
// time it went to sleep and was woken again. Zero while there is no such
// thread.
long timerThreadWakeUps()
{
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
    {
        if (task.getChildFile("comm").loadFileAsString().trim() != "JUCE Timer")
            continue;

        juce::StringArray lines;
        task.getChildFile("status").readLines(lines);
        for (const auto& line : lines)
            if (line.startsWith("voluntary_ctxt_switches:"))
                return line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
    }
    return 0;
}

struct CountingWindow final : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        ++paints;
        g.fillAll(juce::Colours::darkgrey);
    }
    int paints = 0;
};

struct VBlankCounter final : juce::ComponentPeer::VBlankListener
{
    void onVBlank() override { ++calls; }
    int calls = 0;
};

struct CountingTimer final : LoopTimer
{
    void timerCallback() override
    {
        EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
        ++ticks;
    }
    int ticks = 0;
};

// The framework wakes its timer thread at least 10 times a second even with
// no timer at all; a window or timer that used it would add 100 a second.
constexpr long quietWakeUpsPerSecond = 30;
} // namespace

TEST(WindowPeer, IdleWindowStopsItsRefreshTimerAndStillPaintsAndCallsListeners)
{
    CountingWindow window;
    window.setSize(200, 100);
    window.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible(true);
    ASSERT_TRUE(testsupport::runUntil([&] { return window.paints > 0; }));

    // Past the 3 s for which the peer keeps its backing image after a paint.
    testsupport::runFor(3500);
    const auto before = timerThreadWakeUps();
    testsupport::runFor(1000);
    EXPECT_LT(timerThreadWakeUps() - before, quietWakeUpsPerSecond);

    const auto paintsBefore = window.paints;
    window.repaint();
    EXPECT_TRUE(testsupport::runUntil([&] { return window.paints > paintsBefore; }, 1000));

    // A listener gets its callbacks with nothing to paint.
    testsupport::runFor(3500);
    VBlankCounter counter;
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    peer->addVBlankListener(&counter);
    EXPECT_TRUE(testsupport::runUntil([&] { return counter.calls >= 5; }, 1000));
    peer->removeVBlankListener(&counter);
}

// After a pause the window has nothing left to pace: its next repaint is
// painted before a timer started with it for half a frame (of the fastest
// rate the framework paces at, 100 Hz) fires, not a frame later. Timers due
// together are called in the order they are due, so this holds under load.
TEST(WindowPeer, TheFirstRepaintAfterAPauseIsPaintedWithoutWaitingAFrame)
{
    CountingWindow window;
    window.setSize(200, 100);
    window.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible(true);
    ASSERT_TRUE(testsupport::runUntil([&] { return window.paints > 0; }));

    struct HalfFrame final : juce::Timer
    {
        void timerCallback() override
        {
            stopTimer();
            paintsWhenDue = window->paints;
        }
        CountingWindow* window = nullptr;
        int paintsWhenDue = -1;
    };

    for (int round = 0; round < 3; ++round)
    {
        // Long enough for the refresh timer to have found nothing to paint.
        testsupport::runFor(200);
        const auto before = window.paints;
        HalfFrame halfFrame;
        halfFrame.window = &window;
        window.repaint();
        halfFrame.startTimer(5);
        ASSERT_TRUE(testsupport::runUntil([&] { return halfFrame.paintsWhenDue >= 0; }, 1000));
        EXPECT_GT(halfFrame.paintsWhenDue, before) << "round " << round;
    }
}

TEST(LoopTimer, TicksOnTheMessageThreadWithoutTheTimerThreadAndStopsAndRestarts)
{
    CountingTimer timer;
    timer.startTimer(10);
    EXPECT_TRUE(timer.isTimerRunning());
    EXPECT_EQ(timer.getTimerInterval(), 10);

    const auto before = timerThreadWakeUps();
    EXPECT_TRUE(testsupport::runUntil([&] { return timer.ticks >= 20; }, 2000));
    EXPECT_LT(timerThreadWakeUps() - before, quietWakeUpsPerSecond);

    timer.stopTimer();
    EXPECT_FALSE(timer.isTimerRunning());
    const auto ticksAtStop = timer.ticks;
    testsupport::runFor(100);
    EXPECT_EQ(timer.ticks, ticksAtStop);

    timer.startTimer(10);
    EXPECT_TRUE(testsupport::runUntil([&] { return timer.ticks > ticksAtStop; }, 1000));
}

TEST(LoopTimer, DestroyedTimersReleaseTheirDescriptorsAndLeaveOthersTicking)
{
    const auto openDescriptors = []
    { return juce::File("/proc/self/fd").getNumberOfChildFiles(juce::File::findFilesAndDirectories); };
    const auto before = openDescriptors();

    CountingTimer survivor;
    survivor.startTimer(5);
    // Each goes with a tick due that the loop has not collected yet.
    for (int i = 0; i < 20; ++i)
    {
        auto timer = std::make_unique<CountingTimer>();
        timer->startTimer(1);
        juce::Thread::sleep(3);
        timer.reset();
        testsupport::runFor(2);
    }

    EXPECT_EQ(openDescriptors(), before + 1);
    const auto ticks = survivor.ticks;
    EXPECT_TRUE(testsupport::runUntil([&] { return survivor.ticks > ticks; }, 1000));
}
