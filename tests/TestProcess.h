#pragma once

#include <juce_events/juce_events.h>

namespace testsupport
{
// What each test process sets up before the tests and undoes after them,
// the platform's own part: keeps the tests away from the user's settings.
class TestProcess
{
public:
    TestProcess();
    ~TestProcess();

    // Runs the application the platform's way, given the arguments the tests
    // have already read.
    static int runApplication(int argc, char** argv);

    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

private:
    // A folder standing in for the user's own, removed at the end; none
    // where nothing is set aside.
    juce::File scratch;
};
} // namespace testsupport
