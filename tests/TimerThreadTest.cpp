// The framework's timer thread sleeps while no timer runs, instead of waking
// every 100 ms, and still calls a timer started afterwards on time.

#include "TestSupport.h"

#include <gtest/gtest.h>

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
