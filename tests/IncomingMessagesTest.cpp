// The device's messages, sent from the bus's MIDI thread, on the panel.

#include "PanelRig.h"

#include <thread>

using testsupport::PanelRig;

namespace
{
juce::MidiMessage sysex(std::initializer_list<int> data)
{
    // One spare byte, so that an empty message still has a valid pointer.
    std::vector<std::uint8_t> bytes(data.begin(), data.end());
    bytes.push_back(0);
    return juce::MidiMessage::createSysExMessage(bytes.data(), static_cast<int>(data.size()));
}

// Captures every control the messages can move and both blocks the panel keeps, so that one
// comparison shows whether anything at all changed; the slider value is compared exactly, which
// holds when nothing touched it.
struct Snapshot
{
    double slider;
    juce::String label;
    bool inst, line;
    q5::LevelBlock level;
    q5::SourceBlock source;
    int mute;

    explicit Snapshot(const MainComponent& p)
        : slider(p.gainSlider->getValue()), label(p.gainLabel->getText()),
          inst(p.instButton->getToggleState()), line(p.lineInButton->getToggleState()),
          level(p.parameterBlock), source(p.buttonHandler->sourceBlock), mute(p.hpMuteState)
    {
    }

    bool operator==(const Snapshot& o) const
    {
        return slider == o.slider && label == o.label && inst == o.inst && line == o.line &&
               level == o.level && source == o.source && mute == o.mute;
    }
};

// Each test gets a fresh rig; SetUp waits until the panel has connected and then clears what the
// device received, so received() holds only what the panel sends during the test itself.
struct Incoming : ::testing::Test
{
    void SetUp() override
    {
        rig.waitUntilSettled();
        rig.q5->clearReceived();
    }

    PanelRig rig;
};
} // namespace

// levelMessage(123, 45, 678) splits each value into two 7-bit bytes: 678 becomes high 5 (678 >> 7)
// and low 38, and the first value, read in tenths, puts the knob at 12.3.
TEST_F(Incoming, LevelMessageMovesTheControlsWithoutEcho)
{
    auto& panel = *rig.panel;
    rig.deviceSends(VirtualQ5::levelMessage(123, 45, 678));
    EXPECT_DOUBLE_EQ(panel.gainSlider->getValue(), 12.3);
    EXPECT_EQ(panel.gainLabel->getText(), "12.3");
    EXPECT_EQ(panel.parameterBlock[q5::output12LevelLow], 45);
    EXPECT_EQ(panel.parameterBlock[q5::output34LevelHigh], 678 >> 7);

    // 7F 7F is far above the knob's range: the knob stops at 26, the text does not.
    rig.deviceSends(sysex({0x00, 0x30, 0x13, 0x22, 0x00, 0x06, 0x7F, 0x7F, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(panel.gainSlider->getValue(), 26.0);
    // The two bytes give 127 << 7 | 127 = 16383 tenths, so the read-out shows 1638.3.
    EXPECT_EQ(panel.gainLabel->getText(), "1638.3");

    // Two timer ticks give anything queued time to go out; an echo of the device's own values
    // would show up in received().
    rig.ticks(2);
    EXPECT_TRUE(rig.received().empty());
}

// Both messages carry 0x01 in the zero byte; the panel keeps 0 there while it takes over the level
// byte 0x50 and the source bytes that switch INST on.
TEST_F(Incoming, ByteFourIsNeverTakenOver)
{
    auto& panel = *rig.panel;
    rig.deviceSends(sysex({0x00, 0x30, 0x13, 0x22, 0x01, 0x06, 0x00, 0x50, 0, 0, 0, 0}));
    rig.deviceSends(sysex({0x00, 0x30, 0x13, 0x21, 0x01, 0x05, 0x01, 0x00, 0x01, 0, 0}));
    EXPECT_EQ(panel.parameterBlock[q5::zeroByte], 0);
    EXPECT_EQ(panel.parameterBlock[q5::inputLevelLow], 0x50);
    EXPECT_EQ(panel.buttonHandler->sourceBlock[q5::zeroByte], 0);
    EXPECT_EQ(panel.buttonHandler->sourceBlock[q5::padFlag], 1);
    EXPECT_TRUE(panel.instButton->getToggleState());
    EXPECT_FALSE(panel.lineInButton->getToggleState());

    // The taken-over bytes go out with the next change the user makes.
    panel.gainSlider->setValue(1.0, juce::sendNotificationSync);
    // One user change gives exactly one message, and the byte checked there is still 0, not the
    // device's 0x01.
    ASSERT_EQ(rig.received().size(), 1u);
    EXPECT_EQ(rig.received()[0][5], 0x00);
}

TEST_F(Incoming, AnotherManufacturersHeaderIsTakenOverAsIs)
{
    // The panel does not look at the manufacturer bytes.
    rig.deviceSends(sysex({0x7D, 0x01, 0x02, 0x22, 0x00, 0x06, 0x00, 0x14, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(rig.panel->gainSlider->getValue(), 2.0);
    EXPECT_EQ(rig.panel->parameterBlock[0], 0x7D);
}

TEST_F(Incoming, EverythingElseChangesNothing)
{
    auto& panel = *rig.panel;
    // Sets a known state first (knob 8.0), so the snapshot compares against values that differ
    // from the rig's defaults.
    rig.deviceSends(VirtualQ5::levelMessage(80, 1, 2));
    const Snapshot before(panel);

    for (const auto& message :
         {juce::MidiMessage::noteOn(1, 60, 0.5f), juce::MidiMessage::controllerEvent(1, 7, 100),
          juce::MidiMessage::midiClock(), sysex({0x00, 0x30, 0x13, 0x23, 0x00, 0x06, 1, 2, 3, 4, 5, 6}),
          sysex({0x00, 0x30, 0x13, 0x00, 0x00, 0x00}),
          // Too short for the fields the panel reads.
          sysex({0x00, 0x30, 0x13, 0x22, 0x00, 0x06, 0x7F}), sysex({0x00, 0x30, 0x13, 0x21}), sysex({0x00}),
          sysex({})})
        rig.deviceSends(message);

    EXPECT_TRUE(Snapshot(panel) == before);
    EXPECT_TRUE(rig.received().empty());
}

TEST_F(Incoming, MessagesAreAppliedInArrivalOrder)
{
    for (int level = 1; level <= 200; ++level)
        rig.q5->send(VirtualQ5::levelMessage(level, 0, 0));
    rig.bus.waitUntilDelivered();
    // Only the last message, level 200, leaves the knob at 20.0, and the read-out drops the
    // trailing ".0".
    testsupport::runUntil([&] { return rig.panel->gainSlider->getValue() == 20.0; });
    EXPECT_EQ(rig.panel->gainLabel->getText(), "20");
}

// A burst that arrives while the message thread is busy (here: with this
// test) is applied in one go: every message goes into the blocks in arrival
// order, and the controls show the last level and source that were taken over.
TEST_F(Incoming, ABurstShowsItsLastValuesAndTakesEveryMessageOverInOrder)
{
    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessage> burst;
        double knob;
        juce::String readout;
        bool inst;
        q5::LevelBlock level;
        q5::SourceBlock source;
    };
    // Case one: the 0x7D level (1.6) is overwritten by levelMessage(123, 45, 67), whose bytes 7B
    // 2D 43 are the expected block, and the seven-byte level is ignored. Case two: 0x01 0x7A gives
    // 128 + 122 = 250 tenths, so 25, and the short source leaves the full one before it in place.
    const Case cases[]{
        {"two of each kind, then a level too short to apply",
         {sysex({0x7D, 0x01, 0x02, 0x22, 0x00, 0x06, 0x00, 0x10, 0x01, 0x02, 0x03, 0x04}),
          sysex({0x00, 0x30, 0x13, 0x21, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00}),
          VirtualQ5::levelMessage(123, 45, 67),
          sysex({0x7D, 0x01, 0x02, 0x21, 0x00, 0x05, 0x01, 0x00, 0x01, 0x09, 0x0A}),
          sysex({0x00, 0x30, 0x13, 0x22, 0x00, 0x06, 0x7F})},
         12.3,
         "12.3",
         true,
         {0x00, 0x30, 0x13, 0x22, 0x00, 0x06, 0x00, 0x7B, 0x00, 0x2D, 0x00, 0x43},
         {0x7D, 0x01, 0x02, 0x21, 0x00, 0x05, 0x01, 0x00, 0x01, 0x09, 0x0A}},
        {"the level last, after a source, a short source and a note",
         {VirtualQ5::levelMessage(50, 1, 2),
          sysex({0x00, 0x30, 0x13, 0x21, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00}),
          sysex({0x00, 0x30, 0x13, 0x21, 0x00, 0x05, 0x01}), juce::MidiMessage::noteOn(1, 60, 0.5f),
          sysex({0x7D, 0x01, 0x02, 0x22, 0x00, 0x06, 0x01, 0x7A, 0x00, 0x00, 0x00, 0x00})},
         25.0,
         "25",
         false,
         {0x7D, 0x01, 0x02, 0x22, 0x00, 0x06, 0x01, 0x7A, 0x00, 0x00, 0x00, 0x00},
         {0x00, 0x30, 0x13, 0x21, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00}},
    };

    auto& panel = *rig.panel;
    for (const auto& c : cases)
    {
        for (const auto& message : c.burst)
            rig.q5->send(message);
        // All of it waits for the message thread, which is still here.
        rig.bus.waitUntilDelivered();
        // The whole burst is queued by now and is applied during this run of the message loop.
        testsupport::runFor(10);

        EXPECT_DOUBLE_EQ(panel.gainSlider->getValue(), c.knob) << c.what;
        EXPECT_EQ(panel.gainLabel->getText(), c.readout) << c.what;
        EXPECT_EQ(panel.instButton->getToggleState(), c.inst) << c.what;
        EXPECT_EQ(panel.lineInButton->getToggleState(), !c.inst) << c.what;
        EXPECT_EQ(panel.parameterBlock, c.level) << c.what;
        EXPECT_EQ(panel.buttonHandler->sourceBlock, c.source) << c.what;
    }
    EXPECT_TRUE(rig.received().empty());
}

// Ten rounds, each destroying the panel a little later (15 plus 3 per round) while messages are
// still arriving from the device's thread.
TEST(IncomingTeardown, PanelDestroyedWhileTheDeviceFloodsIt)
{
    for (int round = 0; round < 10; ++round)
    {
        VirtualMidiBus bus;
        auto q5 = std::make_shared<VirtualQ5>();
        bus.plug(q5);
        auto panel = std::make_unique<MainComponent>(bus);
        // The flood must reach a panel whose input is open, or the teardown would not race with
        // delivery.
        ASSERT_TRUE(testsupport::runUntil([&] { return panel->midiInput != nullptr; }));

        std::atomic<bool> flooding{true};
        std::thread device(
            [&]
            {
                // About 20,000 messages a second, far more than a real device sends.
                for (int i = 0; flooding; ++i)
                {
                    // i % 260 keeps every level inside the knob's 0 to 25.9 range.
                    q5->send(VirtualQ5::levelMessage(i % 260, 0, 0));
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            });
        testsupport::runFor(15 + round * 3);
        panel.reset();
        testsupport::runFor(5);
        // The thread holds q5 and flooding by reference, so it has to be stopped and joined before
        // they go out of scope; waiting for delivery then lets the bus drain before it is
        // destroyed.
        flooding = false;
        device.join();
        bus.waitUntilDelivered();
    }
}
