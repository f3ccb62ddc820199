#include "TestProcess.h"

// Nothing to set aside here: the login-item tests name a value of their own
// in the Run key, never the panel's.
testsupport::TestProcess::TestProcess() = default;
testsupport::TestProcess::~TestProcess() = default;

int testsupport::TestProcess::runApplication(int, char**)
{
    // The framework reads a Windows program's command line itself.
    return juce::JUCEApplicationBase::main();
}
