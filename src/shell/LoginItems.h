#pragma once

#include <juce_core/juce_core.h>

// The operating system's list of programs started at login. The panel keeps
// no setting of its own: this list is the only record.
namespace LoginItems
{
// The name the login item goes by.
inline const char* const applicationName = "Q5 Control Panel";
// Given by a login item that starts the program with arguments: the panel
// then starts in the tray, as a login item added hidden does.
inline const char* const loginArgument = "--login";

// The list of the desktop the program runs on. Failures are silent: the
// query then answers false and a change simply does not happen.
bool isApplicationRegistered();
void addApplication(const juce::File& application);
void removeApplication();

// Runs the command with /bin/bash -c and returns what it wrote to standard
// output and standard error, read together to the end, decoded as UTF-8.
juce::String runShellCommand(const juce::String& command);

// macOS: the login items of System Events, edited through osascript. Built
// on every platform so the commands can be checked anywhere.
namespace SystemEvents
{
juce::String queryCommand();
juce::String addCommand(const juce::String& applicationPath);
juce::String removeCommand();

bool isApplicationRegistered();
void addApplication(const juce::File& application);
void removeApplication();
} // namespace SystemEvents

// Linux and the BSDs: the XDG autostart folder, one desktop entry per item.
namespace Autostart
{
// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
juce::File folder();
// The entry this program writes.
juce::File entryFile();

bool isApplicationRegistered();
void addApplication(const juce::File& application);
void removeApplication();
} // namespace Autostart

// Windows: the current user's Run key, one value per item holding the
// program's quoted path and the login argument. Built on Windows only; the value's name is the
// application's, and tests give one of their own.
namespace RunKey
{
// The registry path of the value, for juce::WindowsRegistry.
juce::String valuePath(const juce::String& valueName = applicationName);
// What the value holds: the path, quoted, as Windows starts it.
juce::String commandFor(const juce::File& application);

bool isApplicationRegistered(const juce::String& valueName = applicationName);
void addApplication(const juce::File& application, const juce::String& valueName = applicationName);
void removeApplication(const juce::String& valueName = applicationName);
} // namespace RunKey
} // namespace LoginItems
