/*
 * A gtest fixture that starts its own session dbus-daemon for each test, records its address and
 * process id, and stops it with SIGTERM afterwards. Its call method sends a method call over a
 * given connection and keeps the reply until the next call or the fixture's end.
 */
#pragma once

#include "TestSupport.h"

#include "dbus/BusConnection.h"

#include <gtest/gtest.h>

#include <csignal>

// A dbus-daemon of the test's own, gone with the fixture.
class PrivateBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::ChildProcess daemon;
        ASSERT_TRUE(daemon.start(
            juce::StringArray{"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"}));
        // With --fork the started process exits once the daemon runs, so reading all output ends;
        // the two print options give the address and the pid on one line each.
        const auto lines = juce::StringArray::fromLines(daemon.readAllProcessOutput().trim());
        ASSERT_EQ(lines.size(), 2) << lines.joinIntoString("|");
        address = lines[0].trim();
        daemonPid = lines[1].getIntValue();
        ASSERT_GT(daemonPid, 0);
    }

    void TearDown() override
    {
        if (daemonPid > 0)
            ::kill(daemonPid, SIGTERM);
    }

    // Calls a method and runs the loop until its answer; nullptr on none.
    template <typename... Args>
    sd_bus_message* call(q5::dbus::BusConnection& from, const char* destination, const char* path,
                         const char* interface, const char* member, const char* types, Args... args)
    {
        if (reply != nullptr)
            sd_bus_message_unref(reply);
        reply = nullptr;
        auto slot = from.callMethod(
            destination, path, interface, member,
            [this](sd_bus_message* m)
            {
                reply = sd_bus_message_ref(m);
                return 0;
            },
            types, args...);
        EXPECT_NE(slot, nullptr);
        // If no answer comes in time, reply stays nullptr, and that is what the caller gets.
        testsupport::runUntil([this] { return reply != nullptr; });
        return reply;
    }

    ~PrivateBus() override
    {
        if (reply != nullptr)
            sd_bus_message_unref(reply);
    }

    juce::String address;
    int daemonPid = 0;
    sd_bus_message* reply = nullptr;
};
