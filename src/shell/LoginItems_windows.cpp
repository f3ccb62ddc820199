#include "shell/LoginItems.h"

juce::String LoginItems::RunKey::valuePath(const juce::String& valueName)
{
    return "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\" + valueName;
}

juce::String LoginItems::RunKey::commandFor(const juce::File& application)
{
    // Quoted: the install folder has spaces in it, and Windows would
    // otherwise try to start "C:\Users\...\Q5" first. The argument starts
    // the panel in the tray, as tray utilities start at login.
    return application.getFullPathName().quoted() + " " + loginArgument;
}

bool LoginItems::RunKey::isApplicationRegistered(const juce::String& valueName)
{
    // The key itself is the record, so a change made by an installer or
    // another tool is seen at the next start.
    return juce::WindowsRegistry::valueExists(valuePath(valueName));
}

void LoginItems::RunKey::addApplication(const juce::File& application, const juce::String& valueName)
{
    juce::WindowsRegistry::setValue(valuePath(valueName), commandFor(application));
}

void LoginItems::RunKey::removeApplication(const juce::String& valueName)
{
    juce::WindowsRegistry::deleteValue(valuePath(valueName));
}
