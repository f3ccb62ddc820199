// The Run key under Wine's registry, which keeps it as Windows does. The
// tests use values of their own, never the panel's.

#include "shell/LoginItems.h"

#include <gtest/gtest.h>

namespace
{
class RunKeyValue : public ::testing::Test
{
protected:
    void TearDown() override
    {
        juce::WindowsRegistry::deleteValue(LoginItems::RunKey::valuePath(name));
        juce::WindowsRegistry::deleteValue(LoginItems::RunKey::valuePath(neighbour));
    }

    const juce::String name =
        "Q5 Control Panel test " + juce::String(juce::Random::getSystemRandom().nextInt64());
    const juce::String neighbour = name + " neighbour";
};
} // namespace

TEST_F(RunKeyValue, AddWritesTheQuotedPathWithTheLoginArgumentAndRemoveTakesOnlyThatValue)
{
    const juce::File program(
        "C:\\Users\\someone\\AppData\\Local\\Programs\\Q5 Control Panel\\Q5 Control Panel.exe");
    juce::WindowsRegistry::setValue(LoginItems::RunKey::valuePath(neighbour), "\"C:\\other.exe\"");
    EXPECT_FALSE(LoginItems::RunKey::isApplicationRegistered(name));

    LoginItems::RunKey::addApplication(program, name);
    EXPECT_TRUE(LoginItems::RunKey::isApplicationRegistered(name));
    EXPECT_EQ(
        juce::WindowsRegistry::getValue(LoginItems::RunKey::valuePath(name)),
        "\"C:\\Users\\someone\\AppData\\Local\\Programs\\Q5 Control Panel\\Q5 Control Panel.exe\" --login");

    // Twice in a row leaves one value, as the menu flipped twice by a quick
    // user would.
    LoginItems::RunKey::addApplication(program, name);
    LoginItems::RunKey::removeApplication(name);
    EXPECT_FALSE(LoginItems::RunKey::isApplicationRegistered(name));
    EXPECT_FALSE(juce::WindowsRegistry::valueExists(LoginItems::RunKey::valuePath(name)));
    EXPECT_EQ(juce::WindowsRegistry::getValue(LoginItems::RunKey::valuePath(neighbour)), "\"C:\\other.exe\"");

    // Removing what is not there is no failure.
    LoginItems::RunKey::removeApplication(name);
    EXPECT_FALSE(LoginItems::RunKey::isApplicationRegistered(name));
}

TEST_F(RunKeyValue, AValueWrittenByAnotherToolCounts)
{
    // An installer, or the user with regedit, may write it in any form.
    juce::WindowsRegistry::setValue(LoginItems::RunKey::valuePath(name), "C:\\Q5\\panel.exe --hidden");
    EXPECT_TRUE(LoginItems::RunKey::isApplicationRegistered(name));
}
