#include "shell/Application.h"

#include "device/SystemMidiPorts.h"
#include "panel/PanelArtwork.h"
#include "shell/DisplayCheck.h"
#include "shell/MainWindow.h"

#if JUCE_LINUX || JUCE_BSD
#include "dbus/AtspiBridge.h"
#endif

#include <iostream>

NewProjectApplication::NewProjectApplication() = default;
NewProjectApplication::~NewProjectApplication() = default;

const juce::String NewProjectApplication::getApplicationName()
{
    return "Q5 Control Panel";
}

const juce::String NewProjectApplication::getApplicationVersion()
{
    return "1.0.0";
}

bool NewProjectApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void NewProjectApplication::initialise(const juce::String&)
{
    // Without a display (none running, DISPLAY pointing nowhere, or no X11
    // library to reach it) there is no screen to place the window on: say why
    // and end, instead of crashing.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << getApplicationName() << ": " << q5::whyNoDisplay() << std::endl;
        setApplicationReturnValue(1);
        quit();
        return;
    }

    // The pictures and the display typeface are made on other cores while
    // the window is set up.
    PanelArtwork::preload();
    SystemMidiPorts::silenceSystemMidiErrors();
    mainWindow = std::make_unique<MainWindow>(getApplicationName());
#if JUCE_LINUX || JUCE_BSD
    accessibility = std::make_unique<q5::dbus::AtspiBridge>(getApplicationName());
#endif
}

void NewProjectApplication::shutdown()
{
#if JUCE_LINUX || JUCE_BSD
    accessibility = nullptr;
#endif
    mainWindow = nullptr;
}

void NewProjectApplication::anotherInstanceStarted(const juce::String&) {}

void NewProjectApplication::systemRequestedQuit()
{
    quit();
}
