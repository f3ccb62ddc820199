/*
 * Holds the application's lifetime objects: initialise checks for a display, takes the session's
 * single-instance claim, then builds the look, the window, the recall and, on Linux and BSD, the
 * accessibility bridge. Shutdown releases them in roughly reverse order. A later start's request
 * arrives at showPanel.
 */
#pragma once

#include "shell/SingleInstance.h"

#include <juce_gui_extra/juce_gui_extra.h>

class LookAndFeel_Default;
class PanelRecall;

#if JUCE_LINUX || JUCE_BSD
namespace q5::dbus
{
class AtspiBridge;
}
#endif

class NewProjectApplication : public juce::JUCEApplication
{
public:
    NewProjectApplication();
    ~NewProjectApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    class MainWindow;

private:
    // A later start in the same session asked for the panel.
    void showPanel(const SingleInstance::Request& request);

    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<LookAndFeel_Default> defaultLook;
    std::unique_ptr<MainWindow> mainWindow;
    // Built on the window's content component, so shutdown releases it before the window.
    std::unique_ptr<PanelRecall> recall;
#if JUCE_LINUX || JUCE_BSD
    // Screen readers reach the windows through it.
    std::unique_ptr<q5::dbus::AtspiBridge> accessibility;
#endif
};
