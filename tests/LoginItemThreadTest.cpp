/*
 * Checks that LoginItemThread runs its change function once per request, in request order and one
 * at a time, and that its destructor waits for queued requests instead of dropping them.
 */
#include "TestSupport.h"

#include "shell/LoginItemThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

TEST(LoginItemsThread, RunsRequestsInOrderOneAtATimeAndFinishesThemAll)
{
    std::mutex mutex;
    std::vector<bool> done;
    int running = 0, mostAtOnce = 0;

    const auto slowChange = [&](bool add)
    {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            // Peak of concurrent calls; any overlap between two changes would lift it above 1.
            mostAtOnce = std::max(mostAtOnce, ++running);
        }
        // Longer than a destructor that gives up after 50 ms would wait.
        juce::Thread::sleep(80);
        const std::lock_guard<std::mutex> guard(mutex);
        --running;
        done.push_back(add);
    };

    {
        LoginItemThread thread(slowChange);
        thread.request(true);
        EXPECT_TRUE(testsupport::runUntil([&] { return !thread.isBusy(); }));
        EXPECT_EQ(done, std::vector<bool>{true});

        thread.request(false);
        thread.request(true);
        thread.request(false);
        // Queried straight after queuing, while the first 80 ms change is still running.
        EXPECT_TRUE(thread.isBusy());
        // Destroyed with three requests outstanding.
    }

    EXPECT_EQ(done, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(mostAtOnce, 1);
}
