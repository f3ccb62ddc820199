#include "shell/Application.h"

#include "device/SystemMidiPorts.h"
#include "panel/PanelArtwork.h"
#include "shell/DisplayCheck.h"
#include "shell/LoginItems.h"
#include "shell/MainWindow.h"
#include "shell/PanelRecall.h"
#include "shell/Translation.h"
#include "style/LookAndFeel_Default.h"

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

// The framework's own check is not used: SingleInstance keeps one panel per
// session on every platform, with the launch's notice handed over.
bool NewProjectApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void NewProjectApplication::initialise(const juce::String& commandLine)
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

    // One panel per session: a later start shows the running one and ends.
    instance = std::make_unique<SingleInstance>([this](const SingleInstance::Request& r) { showPanel(r); });
    if (instance->handedOver())
    {
        instance = nullptr;
        quit();
        return;
    }

    Translation::useUsersLanguage();
    defaultLook = std::make_unique<LookAndFeel_Default>();
    juce::LookAndFeel::setDefaultLookAndFeel(defaultLook.get());

    // The pictures and the display typeface are made on other cores while
    // the window is set up.
    PanelArtwork::preload();
    SystemMidiPorts::silenceSystemMidiErrors();
    const bool startedAtLogin =
        juce::StringArray::fromTokens(commandLine, true).contains(LoginItems::loginArgument);
    mainWindow = std::make_unique<MainWindow>(getApplicationName(), startedAtLogin);
    recall = std::make_unique<PanelRecall>(*mainWindow->getContentComponent());
#if JUCE_LINUX || JUCE_BSD
    accessibility = std::make_unique<q5::dbus::AtspiBridge>(getApplicationName());
#endif
}

void NewProjectApplication::shutdown()
{
#if JUCE_LINUX || JUCE_BSD
    accessibility = nullptr;
#endif
    recall = nullptr;
    mainWindow = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    defaultLook = nullptr;
    instance = nullptr;
}

void NewProjectApplication::showPanel(const SingleInstance::Request&)
{
    if (mainWindow == nullptr)
        return;

    // Where it was: out of hiding, out of the taskbar, and in front.
    recall->bringBack();
    mainWindow->toFront(true);
}

void NewProjectApplication::anotherInstanceStarted(const juce::String&) {}

void NewProjectApplication::systemRequestedQuit()
{
    quit();
}
