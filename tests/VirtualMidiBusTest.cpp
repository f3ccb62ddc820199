// The virtual bus itself: what the panel's tests and the demo stand on.

#include "testing/VirtualMidiBus.h"

#include <gtest/gtest.h>

TEST(VirtualMidiBus, ADeviceIsOnTheBusOnceAtMost)
{
    VirtualMidiBus bus;
    auto device = std::make_shared<VirtualMidiDevice>("Velmora Q5");

    EXPECT_FALSE(bus.unplug(device));
    EXPECT_TRUE(bus.plug(device));
    // A second copy would be listed twice and get a second connect message.
    EXPECT_FALSE(bus.plug(device));
    EXPECT_EQ(bus.getInputDevices().size(), 1);
    EXPECT_EQ(bus.getOutputDevices().size(), 1);

    EXPECT_TRUE(bus.unplug(device));
    EXPECT_FALSE(bus.isPlugged(*device));
    EXPECT_TRUE(bus.getInputDevices().isEmpty());
    EXPECT_FALSE(bus.unplug(device));

    EXPECT_TRUE(bus.plug(device));
    EXPECT_EQ(bus.getOutputDevices().size(), 1);
}
