// The device link on the system's MIDI ports (the framework's ALSA classes),
// against the emulated Q5 on the USB stack of the lane's guest: what the
// virtual bus stands in for everywhere else.

#include "../PanelRig.h"
#include "UsbQ5.h"

#include "device/ControlHandlers.h"
#include "device/SystemMidiPorts.h"
#include "panel/MainComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

using testsupport::Bytes;
using testsupport::connectBytes;
using testsupport::levelBytes;
using testsupport::runFor;
using testsupport::runUntil;
using testsupport::sourceBytes;
using usbtest::UsbQ5;

namespace
{
// Software emulation is slow: limits are generous, waits are on conditions.
constexpr int longWait = 60000;

// Sets index 5 of the whole message. With the leading 0xF0 dropped, as parameterBlock stores it,
// that is byte 4: the 0x00 right after the type byte 0x22 in the level messages here.
Bytes withByte4(Bytes message, int value)
{
    message[5] = value;
    return message;
}

template <typename Block> Bytes bytesOf(const Block& block)
{
    return {block.begin(), block.end()};
}

// Ends the run if the message thread is stuck, rather than hanging the guest.
class Watchdog
{
public:
    explicit Watchdog(int seconds)
        : thread(
              [this, seconds]
              {
                  // Checks `done` every 100 ms, so a destructor that runs in time stops the thread
                  // within about 100 ms. `seconds * 10` such checks make up the limit.
                  for (int i = 0; i < seconds * 10 && !done; ++i)
                      std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  if (!done)
                  {
                      std::fprintf(stderr, "watchdog: stuck for %d s\n", seconds);
                      // `_Exit` ends the process at once, skipping destructors and exit handlers,
                      // because a stuck message thread would hang them too.
                      std::_Exit(3);
                  }
              })
    {
    }
    ~Watchdog()
    {
        // Must be set before the join, or the join would wait out the whole limit.
        done = true;
        thread.join();
    }

private:
    std::atomic<bool> done{false};
    std::thread thread;
};

// Context switches of this process's thread of that name so far, or -1.
long switchesOfThread(const juce::String& name)
{
    // Matches `name` against each thread's comm file. Only the first thread with that name counts.
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
    {
        if (task.getChildFile("comm").loadFileAsString().trim() != name)
            continue;
        long switches = 0;
        juce::StringArray lines;
        task.getChildFile("status").readLines(lines);
        for (const auto& line : lines)
            if (line.contains("ctxt_switches:"))
                switches += line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
        return switches;
    }
    return -1;
}

juce::String q5Identifier(const juce::Array<juce::MidiDeviceInfo>& devices)
{
    // Returns the first device whose name contains the text, or an empty string when none does.
    // The caller treats the empty string as "not listed".
    for (const auto& device : devices)
        if (device.name.contains("Velmora Q5"))
            return device.identifier;
    return {};
}

bool listsTheQ5(MidiPortLayer& ports)
{
    return q5Identifier(ports.getInputDevices()).isNotEmpty();
}

// Keeps what an input hears, from the framework's input thread.
class HeardMessages final : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        // The framework's input thread calls this while the test thread reads `heard` through
        // contains(), so both lock the same mutex.
        const std::lock_guard<std::mutex> guard(mutex);
        const auto* data = message.getRawData();
        heard.emplace_back(data, data + message.getRawDataSize());
    }

    bool contains(const Bytes& bytes)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        // Compares whole messages byte for byte. A message heard only in part does not match.
        return std::find(heard.begin(), heard.end(), bytes) != heard.end();
    }

private:
    std::mutex mutex;
    std::vector<Bytes> heard;
};

struct UsbRig
{
    explicit UsbRig(bool plugged = true)
    {
        // Unplugged rigs leave the plug to the test, through plugAndWait().
        if (plugged)
            plugAndWait();
        // Clears what the emulated device has received so far, so received() later holds only what
        // this rig's panel sent.
        q5.command("clear");
        // The panel is built after the ports have listed the device, so it can find it when it
        // starts up.
        panel = std::make_unique<MainComponent>(ports);
    }

    // The panel goes first, while the ports it was built on and the device still exist.
    ~UsbRig() { panel.reset(); }

    void plugAndWait()
    {
        UsbQ5::plug();
        ASSERT_TRUE(runUntil([&] { return listsTheQ5(ports); }, longWait));
    }

    bool settled() const
    {
        // monitorState 0 is the state these tests wait for before sending. The code does not show
        // what other values mean.
        return panel->midiInput != nullptr && panel->midiOutput != nullptr && panel->monitorState == 0;
    }

    UsbQ5 q5;
    SystemMidiPorts ports;
    std::unique_ptr<MainComponent> panel;
};
} // namespace

TEST(UsbDeviceLink, ConnectsTakesOverTheAnswerAndEchoesNothing)
{
    UsbQ5 setup;
    setup.command("set 123 5 7 1 0 1");
    UsbRig rig;
    auto& panel = *rig.panel;

    // 0x7B is the 123 set on the device above. Waiting for it shows the panel has taken over the
    // device's state, not only opened its ports.
    ASSERT_TRUE(runUntil([&] { return rig.settled() && panel.parameterBlock[7] == 0x7B; }, longWait));
    runFor(1000);

    EXPECT_EQ(bytesOf(panel.parameterBlock),
              (Bytes{0x00, 0x30, 0x13, 0x22, 0x00, 0x06, 0x00, 0x7B, 0x00, 0x05, 0x00, 0x07}));
    EXPECT_EQ(bytesOf(panel.buttonHandler->sourceBlock),
              (Bytes{0x00, 0x30, 0x13, 0x21, 0x00, 0x05, 0x01, 0x00, 0x01, 0x00, 0x00}));
    // The gain is the stored value over ten: 123 shows as 12.3.
    EXPECT_DOUBLE_EQ(panel.gainSlider->getValue(), 12.3);
    EXPECT_EQ(panel.gainLabel->getText(), "12.3");
    EXPECT_TRUE(panel.instButton->getToggleState());
    EXPECT_FALSE(panel.lineInButton->getToggleState());
    // The connect message is the only thing the panel sent. It did not echo the device's state
    // back.
    EXPECT_EQ(rig.q5.received(), std::vector<Bytes>{connectBytes});
}

TEST(UsbDeviceLink, IncomingMessagesFollowTheTakeOverRules)
{
    UsbQ5 setup;
    setup.command("set 0 0 0 0 1 0");
    UsbRig rig;
    auto& panel = *rig.panel;
    ASSERT_TRUE(runUntil([&] { return rig.settled(); }, longWait));

    Bytes longLevel = levelBytes(90, 5, 7);
    // Drops the closing 0xF7, pads to 299 bytes with 0x33 and closes the message again. That gives
    // a 300-byte SysEx whose level fields still read 90, 5, 7.
    longLevel.pop_back();
    longLevel.resize(299, 0x33);
    longLevel.push_back(0xF7);

    struct Case
    {
        const char* what;
        Bytes sent;
        Bytes levelBlock; // expected afterwards, from the base state below
    };
    // The block as the level message 10, 1, 2 leaves it. Each case sends that message first, so a
    // message the panel ignores leaves exactly this.
    const Bytes base{0x00, 0x30, 0x13, 0x22, 0x00, 0x06, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x02};
    const Case cases[]{
        {"a level message",
         levelBytes(123, 3, 4),
         {0x00, 0x30, 0x13, 0x22, 0x00, 0x06, 0x00, 0x7B, 0x00, 0x03, 0x00, 0x04}},
        {"byte 4 is kept",
         withByte4(levelBytes(123, 3, 4), 1),
         {0x00, 0x30, 0x13, 0x22, 0x00, 0x06, 0x00, 0x7B, 0x00, 0x03, 0x00, 0x04}},
        {"a 300-byte level SysEx",
         longLevel,
         {0x00, 0x30, 0x13, 0x22, 0x00, 0x06, 0x00, 0x5A, 0x00, 0x05, 0x00, 0x07}},
        {"one data byte short",
         {0xF0, 0x00, 0x30, 0x13, 0x22, 0x00, 0x06, 0x00, 0x7B, 0x00, 0x03, 0x00, 0xF7},
         base},
        {"cut off by a note", {0xF0, 0x00, 0x30, 0x13, 0x22, 0x00, 0x06, 0x00, 0x7B, 0x90, 0x3C, 0x40}, base},
        {"a note", {0x90, 0x3C, 0x40}, base},
        {"clock and active sensing", {0xF8, 0xFE, 0xF8}, base},
        {"another type",
         {0xF0, 0x00, 0x30, 0x13, 0x00, 0x00, 0x06, 0x00, 0x7B, 0x00, 0x00, 0x00, 0x00, 0xF7},
         base},
    };

    int marker = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Resets the block to `base` before every case, so each case's result does not depend on
        // the one before it.
        rig.q5.send(levelBytes(10, 1, 2));
        rig.q5.send(c.sent);
        // A source message behind it tells when everything before has been applied.
        ++marker;
        // The marker ends up at sourceBlock[10]. A new value each round means the wait cannot be
        // met by an earlier round's marker.
        rig.q5.send(sourceBytes(0, 1, 0, 0, marker));
        ASSERT_TRUE(runUntil([&] { return panel.buttonHandler->sourceBlock[10] == marker; }, longWait));
        EXPECT_EQ(bytesOf(panel.parameterBlock), c.levelBlock);
    }

    runFor(500);
    // Nothing the device sent in any case made the panel send anything back.
    EXPECT_EQ(rig.q5.received(), std::vector<Bytes>{connectBytes})
        << "the panel answered what the device sent";
}

TEST(UsbDeviceLink, UnplugDuringAFloodClosesThePortsAndAPlugReconnects)
{
    UsbRig rig;
    auto& panel = *rig.panel;
    ASSERT_TRUE(runUntil([&] { return rig.settled(); }, longWait));

    rig.q5.command("flood 20 F0 00 30 13 22 00 06 00 42 00 00 00 00 F7");
    // 0x42 is the flood's own level. Seeing it shows the flood is reaching the panel before the
    // unplug.
    ASSERT_TRUE(runUntil([&] { return panel.parameterBlock[7] == 0x42; }, longWait));
    {
        // Scoped to the unplug alone. A deadlock while closing ports under traffic ends the run
        // instead of hanging the guest.
        Watchdog watchdog(120);
        UsbQ5::unplug();
        ASSERT_TRUE(
            runUntil([&] { return panel.midiInput == nullptr && panel.midiOutput == nullptr; }, longWait));
    }
    rig.q5.command("flood-stop");
    EXPECT_FALSE(panel.gainSlider->isEnabled());
    // With the device gone, the button handler has no output to send to and the gain slider is
    // disabled.
    EXPECT_EQ(panel.buttonHandler->output, nullptr);

    // Clears the received log before replugging, so the check below sees only what the reconnect
    // sent.
    rig.q5.command("clear");
    rig.plugAndWait();
    ASSERT_TRUE(runUntil([&] { return rig.settled(); }, longWait));
    runFor(1000);
    EXPECT_EQ(rig.q5.received(), std::vector<Bytes>{connectBytes});
    EXPECT_TRUE(panel.gainSlider->isEnabled());
}

TEST(UsbDeviceLink, ThePanelGoesAwayDuringAFloodWithoutADeadlock)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        UsbRig rig;
        ASSERT_TRUE(runUntil([&] { return rig.settled(); }, longWait));
        rig.q5.command("flood 20 F0 00 30 13 22 00 06 00 42 00 00 00 00 F7");
        ASSERT_TRUE(runUntil([&] { return rig.panel->parameterBlock[7] == 0x42; }, longWait));
        {
            // Guards only the panel's destruction under the flood. Stopping the flood comes after,
            // so the panel goes away while messages are still arriving.
            Watchdog watchdog(120);
            rig.panel.reset();
        }
        rig.q5.command("flood-stop");
    }
}

TEST(UsbDeviceLink, TheSequencersAnnouncementsFindAPlugBeforeTheBackstop)
{
    UsbQ5 q5;
    // Two port layers on the same device: one reacts to the sequencer's announcements, the other
    // relies on its backstop alone.
    SystemMidiPorts heard(MidiDeviceWatch::Announcements::heard);
    SystemMidiPorts backstop(MidiDeviceWatch::Announcements::ignored);
    juce::Random random(juce::Time::currentTimeMillis());

    double heardTotal = 0, backstopTotal = 0;
    constexpr int plugs = 5;
    for (int i = 0; i < plugs; ++i)
    {
        UsbQ5::unplug();
        ASSERT_TRUE(runUntil([&] { return !listsTheQ5(heard) && !listsTheQ5(backstop); }, longWait));
        // A random delay of up to 2 s lands each plug at a different point in the backstop's
        // cycle.
        runFor(random.nextInt(2000));

        const auto plugged = juce::Time::getMillisecondCounterHiRes();
        UsbQ5::plug();
        double heardAt = 0, backstopAt = 0;
        // Listed as the panel's monitor does, once a tick.
        ASSERT_TRUE(runUntil(
            [&]
            {
                // Both layers are checked in the same pass, about every 40 ms, so each time is
                // accurate only to that step.
                const auto now = juce::Time::getMillisecondCounterHiRes() - plugged;
                if (heardAt == 0 && listsTheQ5(heard))
                    heardAt = now;
                if (backstopAt == 0 && listsTheQ5(backstop))
                    backstopAt = now;
                // Runs the message loop inside the predicate. Without this, the layers would not
                // advance between checks.
                runFor(40);
                return heardAt > 0 && backstopAt > 0;
            },
            longWait));

        std::printf("plug %d: listed after %.0f ms with announcements, %.0f ms with the backstop alone\n", i,
                    heardAt, backstopAt);
        // Within one listing of each other at worst, never later.
        EXPECT_LE(heardAt, backstopAt + 60);
        heardTotal += heardAt;
        backstopTotal += backstopAt;
    }
    std::printf(
        "figure: plug to listing, mean of %d: %.0f ms with announcements, %.0f ms with the backstop alone\n",
        plugs, heardTotal / plugs, backstopTotal / plugs);
}

TEST(UsbDeviceLink, AnOpenInputSleepsWhileTheDeviceIsQuiet)
{
    UsbRig rig;
    ASSERT_TRUE(runUntil([&] { return rig.settled(); }, longWait));
    // Lets the traffic from connecting die down before counting.
    runFor(500);

    const juce::String inputThread = "JUCE MIDI Input";
    const auto before = switchesOfThread(inputThread);
    ASSERT_GE(before, 0) << "no thread reads the open input";
    runFor(3000);
    const auto woken = switchesOfThread(inputThread) - before;

    std::printf("figure: the input thread woke %ld times in 3 s of quiet\n", woken);
    // One wake-up is allowed in 3 s, so a thread that polls even slowly fails.
    EXPECT_LE(woken, 1) << "the input thread wakes while nothing arrives";

    // Still awake to input: the device's knob reaches the panel.
    rig.q5.send(levelBytes(77, 1, 2));
    EXPECT_TRUE(runUntil([&] { return rig.panel->parameterBlock[7] == 77; }, longWait));
}

TEST(UsbDeviceLink, AnInputClosedAndOpenedAgainAtOnceStillHearsTheDevice)
{
    UsbQ5 q5;
    UsbQ5::plug();
    SystemMidiPorts ports;
    ASSERT_TRUE(runUntil([&] { return listsTheQ5(ports); }, longWait));
    const auto identifier = q5Identifier(ports.getInputDevices());
    // Open throughout, as the panel's is: the framework's sequencer client,
    // and with it the input thread, outlive the input.
    const auto output = ports.openOutput(q5Identifier(ports.getOutputDevices()));
    ASSERT_NE(output, nullptr);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        HeardMessages first, second;
        auto input = ports.openInput(identifier, &first);
        ASSERT_NE(input, nullptr);
        input->start();
        // The value depends on the round and differs from the later `level`, so `second` cannot
        // match on the warm-up message.
        const auto warmUp = levelBytes(10 + round, 0, 0);
        q5.send(warmUp);
        ASSERT_TRUE(runUntil([&] { return first.contains(warmUp); }, longWait));

        input->stop();
        input.reset();
        // Opens again right after the reset, with no wait for the old input to finish going away.
        input = ports.openInput(identifier, &second);
        ASSERT_NE(input, nullptr);
        input->start();

        const auto level = levelBytes(20 + round, 1, 2);
        q5.send(level);
        EXPECT_TRUE(runUntil([&] { return second.contains(level); }, longWait))
            << "an input opened again at once hears nothing";
    }
}
