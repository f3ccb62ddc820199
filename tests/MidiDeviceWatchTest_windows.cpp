// The Windows watch hears the system's device broadcasts through the
// framework's own message loop, and otherwise lists again only at its
// backstop.

#include "TestSupport.h"

#include "device/MidiDeviceWatch.h"
#include "device/SystemMidiPorts.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <dbt.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// What Windows sends when a device comes or goes: a device-change message to
// every top-level window, from a thread of its own, so that it reaches the
// watch only through the message loop.
class DeviceBroadcast
{
public:
    DeviceBroadcast()
        : sender(
              [this]
              {
                  DWORD_PTR result = 0;
                  SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0,
                                      SMTO_ABORTIFHUNG, 5000, &result);
                  answered = true;
              })
    {
    }
    ~DeviceBroadcast() { sender.join(); }

    // Whether every window has had it.
    bool done() const { return answered; }

private:
    std::atomic<bool> answered{false};
    std::thread sender;
};

// Runs the message loop until the broadcast is done and the condition holds.
bool hear(const DeviceBroadcast& broadcast, const std::function<bool()>& condition)
{
    return testsupport::runUntil([&] { return broadcast.done() && condition(); }, 6000);
}

// The top-level windows of this thread, shown or not.
std::vector<HWND> threadWindows()
{
    std::vector<HWND> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM list)
        {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::vector<HWND> windowsAdded(const std::vector<HWND>& before)
{
    std::vector<HWND> added;
    for (auto window : threadWindows())
        if (std::find(before.begin(), before.end(), window) == before.end())
            added.push_back(window);
    return added;
}
} // namespace

TEST(MidiDeviceWatch, ABroadcastDeviceChangeIsAnnouncedAndCountedOnce)
{
    MidiDeviceWatch watch;
    int announcements = 0;
    watch.onAnnouncements = [&] { ++announcements; };
    const auto before = watch.generation();

    DeviceBroadcast broadcast;
    ASSERT_TRUE(hear(broadcast, [&] { return announcements > 0; })) << "the broadcast was not heard";
    EXPECT_EQ(announcements, 1);
    EXPECT_TRUE(watch.takeAnnouncements());

    const auto after = watch.generation();
    EXPECT_NE(after, before);
    EXPECT_EQ(watch.generation(), after) << "one broadcast, one new listing";
    EXPECT_FALSE(watch.takeAnnouncements());
}

TEST(MidiDeviceWatch, WithoutABroadcastTheListingHoldsUntilTheBackstop)
{
    MidiDeviceWatch watch;
    const auto first = watch.generation();
    EXPECT_EQ(watch.generation(), first);
    testsupport::runFor(50);
    EXPECT_EQ(watch.generation(), first);
    EXPECT_FALSE(watch.takeAnnouncements());

    // A port Windows did not announce, or listed late, is found at the
    // monitor's next idle tick, a second after the last look.
    testsupport::runFor(static_cast<int>(MidiDeviceWatch::backstopMs));
    EXPECT_NE(watch.generation(), first);
}

TEST(MidiDeviceWatch, EachWatchHearsThroughAHiddenTopLevelWindowOfItsOwn)
{
    const auto before = threadWindows();

    MidiDeviceWatch ignoring({}, MidiDeviceWatch::Announcements::ignored);
    ignoring.generation();
    EXPECT_TRUE(windowsAdded(before).empty()) << "a watch that ignores announcements needs no window";

    auto first = std::make_unique<MidiDeviceWatch>();
    first->generation();
    MidiDeviceWatch second;
    int heard = 0;
    second.onAnnouncements = [&] { ++heard; };
    second.generation();

    const auto added = windowsAdded(before);
    ASSERT_EQ(added.size(), 2u);
    for (auto window : added)
    {
        EXPECT_FALSE(IsWindowVisible(window));
        // A child of the desktop, as broadcasts reach only those; a tool
        // window has no taskbar button.
        EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());
        EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    }

    // The window class both share stays while the second watch uses it.
    first.reset();
    EXPECT_EQ(windowsAdded(before).size(), 1u);
    DeviceBroadcast broadcast;
    EXPECT_TRUE(hear(broadcast, [&] { return heard > 0; })) << "the remaining watch went deaf";
}

TEST(MidiDeviceWatch, AWatchLookedAtOffTheMessageThreadListsEveryTime)
{
    // Its window would be that thread's, which runs no message loop.
    MidiDeviceWatch watch;
    std::uint64_t looks[3]{};
    std::thread([&]
                { std::generate(std::begin(looks), std::end(looks), [&] { return watch.generation(); }); })
        .join();
    EXPECT_NE(looks[1], looks[0]);
    EXPECT_NE(looks[2], looks[1]);
}

TEST(SystemMidiPorts, OnWindowsABroadcastCallsTheChangeCallback)
{
    EXPECT_FALSE(SystemMidiPorts(MidiDeviceWatch::Announcements::ignored).announcesChanges());

    SystemMidiPorts ports;
    EXPECT_TRUE(ports.announcesChanges());
    int changes = 0;
    ports.setChangeCallback([&] { ++changes; });
    ports.getInputDevices();

    DeviceBroadcast broadcast;
    EXPECT_TRUE(hear(broadcast, [&] { return changes > 0; }));
    ports.setChangeCallback(nullptr);
}
