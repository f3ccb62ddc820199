// Runs the tests inside a real JUCE application, started the way the panel
// starts, so the message loop, the X connection and its error handlers are
// those the shipped program uses.

#include "TestProcess.h"
#include "TestSupport.h"

#include "device/SystemMidiPorts.h"

#include <gtest/gtest.h>

namespace
{
class TestApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "q5_tests"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    // The tests run right here, before the dispatch loop starts, and drive
    // the loop themselves. Running them from inside a dispatched message
    // would nest JUCE's Linux event dispatch, which is not re-entrant.
    void initialise(const juce::String&) override
    {
        SystemMidiPorts::silenceSystemMidiErrors();
        setApplicationReturnValue(RUN_ALL_TESTS());
        quit();
    }

    void shutdown() override {}

    // The panel's "Exit" must not end the test run: it is counted instead.
    void systemRequestedQuit() override { ++testsupport::quitRequests; }
};

juce::JUCEApplicationBase* createTestApplication()
{
    return new TestApplication();
}
} // namespace

int main(int argc, char** argv)
{
    const testsupport::TestProcess process;
    ::testing::InitGoogleTest(&argc, argv);

    juce::JUCEApplicationBase::createInstance = &createTestApplication;
    return testsupport::TestProcess::runApplication(argc, argv);
}
