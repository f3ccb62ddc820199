// The framework's timer thread sleeps while no timer runs, instead of waking
// every 100 ms, and still calls a timer started afterwards on time; and a
// program with windows runs no timer while nothing happens, the check of
// which window is active included.

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "TestSupport.h"

#include "shell/X11Window_linux.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// How often this process's thread of that name has gone to sleep and been
// woken (its voluntary context switches), or -1 when there is none.
long wakeUpsOf(const std::string& threadName)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != threadName)
            continue;

        std::ifstream status(task.path() / "status");
        const std::string key = "voluntary_ctxt_switches:";
        for (std::string line; std::getline(status, line);)
            if (line.rfind(key, 0) == 0)
                return std::stol(line.substr(key.size()));
    }
    return -1;
}

struct CountingTimer final : juce::Timer
{
    void timerCallback() override { ++calls; }
    int calls = 0;
};
} // namespace

TEST(TimerThread, SleepsWhileNoTimerRunsAndWakesForOneStarted)
{
    // The thread starts with the first timer of the process.
    CountingTimer timer;
    timer.startTimer(20);
    ASSERT_TRUE(testsupport::runUntil([&] { return timer.calls >= 2; }));
    timer.stopTimer();
    // Its last look at the queue, which still held the timer.
    testsupport::runFor(200);

    const auto before = wakeUpsOf("JUCE Timer");
    ASSERT_GE(before, 0) << "no timer thread";
    testsupport::runFor(1500);
    // Ten times a second would be fifteen.
    EXPECT_LE(wakeUpsOf("JUCE Timer") - before, 1);

    // Woken by a timer that is started, it calls it at its period.
    timer.calls = 0;
    timer.startTimer(150);
    EXPECT_TRUE(testsupport::runUntil([&] { return timer.calls >= 4; }, 3000));
    timer.stopTimer();
}

TEST(TimerThread, TheActiveWindowCheckRestsAndFocusEventsStillMoveIt)
{
    juce::DocumentWindow first("first", juce::Colours::black, 0, true);
    juce::DocumentWindow second("second", juce::Colours::grey, 0, true);
    for (auto* window : {&first, &second})
    {
        window->setUsingNativeTitleBar(true);
        window->setSize(200, 100);
    }
    first.setTopLeftPosition(40, 40);
    second.setTopLeftPosition(300, 40);
    first.setVisible(true);
    second.setVisible(true);
    first.toFront(true);
    ASSERT_TRUE(testsupport::runUntil([&] { return first.isActiveWindow(); }, 5000));

    // After a change the check looks again less and less often, from 10 ms
    // to 1.7 s over about 3.5 s; then nothing runs.
    testsupport::runFor(5000);
    const auto before = wakeUpsOf("JUCE Timer");
    ASSERT_GE(before, 0) << "no timer thread";
    testsupport::runFor(2500);
    EXPECT_LE(wakeUpsOf("JUCE Timer") - before, 1);

    // The window system moves the focus, as a window manager does: the
    // focus events alone make the other window the active one.
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        juce::X11Symbols::getInstance()->xSetInputFocus(display, x11WindowOf(second), RevertToParent,
                                                        CurrentTime);
        juce::X11Symbols::getInstance()->xFlush(display);
    }
    EXPECT_TRUE(
        testsupport::runUntil([&] { return second.isActiveWindow() && !first.isActiveWindow(); }, 5000));
}
