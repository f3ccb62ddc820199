// The real panel wired to a virtual Q5, so the whole link can be watched
// without hardware. A small second window plugs, unplugs and plays the
// device's own controls.
//
// Started with --commands, it also reads one command a line on its standard
// input, for scripts that drive it:
//   plug | unplug            the cable; again in the same state, it says so
//                            on standard error and changes nothing
//   level <x>                the device's knob turned to x; it reports it
//   received                 prints what the device received since the last
//                            "received", one message a line in hex, then "end"
//   quit                     ends the program as its window's close would

#include "device/LoopTimer.h"
#include "shell/MainWindow.h"
#include "testing/VirtualQ5.h"

#if JUCE_LINUX || JUCE_BSD
#include "dbus/AtspiBridge.h"
#endif

#include <iostream>
#include <unistd.h>

namespace
{
// Its refresh wakes only the message thread, so the demo's idle cost stays
// close to the panel's own.
class DeviceControls final : public juce::Component, private LoopTimer
{
public:
    DeviceControls(VirtualMidiBus& busToUse, std::shared_ptr<VirtualQ5> deviceToUse)
        : bus(busToUse), device(std::move(deviceToUse))
    {
        for (auto* b : {&plugButton, &knobDown, &knobUp, &sourceButton})
            addAndMakeVisible(*b);
        addAndMakeVisible(status);

        plugButton.onClick = [this]
        {
            if (bus.isPlugged(*device))
                bus.unplug(device);
            else
                bus.plug(device);
            update();
        };
        knobDown.onClick = [this] { turn(-2.5); };
        knobUp.onClick = [this] { turn(2.5); };
        sourceButton.onClick = [this]
        {
            auto state = device->getState();
            state.inst = !state.inst;
            state.line = !state.inst;
            device->setState(state);
            device->reportState();
            update();
        };
        setSize(300, 120);
        startTimer(200);
        update();
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced(8);
        status.setBounds(area.removeFromBottom(40));
        const auto w = area.getWidth() / 4;
        for (auto* b : {&plugButton, &knobDown, &knobUp, &sourceButton})
            b->setBounds(area.removeFromLeft(w).reduced(2));
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF2A2A2A)); }

private:
    void turn(double by)
    {
        const auto level = juce::jlimit(0.0, 26.0, device->getState().input12 / 10.0 + by);
        device->turnHardwareKnob(level);
        update();
    }

    void timerCallback() override { update(); }

    void update()
    {
        const auto s = device->getState();
        // Named as the panel's lit caption reads it: the device's inst flag
        // lights the button captioned LINE.
        const auto* source = s.inst ? "LINE" : "INST";
        plugButton.setButtonText(bus.isPlugged(*device) ? "Unplug" : "Plug");
        status.setText(juce::String(bus.isPlugged(*device) ? "plugged" : "unplugged") + "  gain " +
                           juce::String(s.input12 / 10.0, 1) + "  " + source + "  messages received " +
                           juce::String(static_cast<int>(device->getReceived().size())),
                       juce::dontSendNotification);
    }

    VirtualMidiBus& bus;
    std::shared_ptr<VirtualQ5> device;
    juce::TextButton plugButton{"Plug"}, knobDown{"Knob -"}, knobUp{"Knob +"}, sourceButton{"Source"};
    juce::Label status;
};

// The virtual device's window. Windows gives no title bar a minimise button
// without a close one; closing it ends the demo.
class ControlsWindow final : public juce::DocumentWindow
{
public:
    ControlsWindow()
        : juce::DocumentWindow("Virtual Q5", juce::Colour(0xFF2A2A2A),
                               juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
    {
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class DemoApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Q5 Control Panel"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise([[maybe_unused]] const juce::String& commandLine) override
    {
        device->setState({120, 0, 0, false, true, false});
        // As the system's sequencer does: the panel rests between changes.
        bus.setAnnouncesChanges(true);
        panelWindow = std::make_unique<NewProjectApplication::MainWindow>(getApplicationName(), bus);

        controlsWindow = std::make_unique<ControlsWindow>();
        controlsWindow->setUsingNativeTitleBar(true);
        controlsWindow->setContentOwned(new DeviceControls(bus, device), true);
        controlsWindow->setTopLeftPosition(20, 20);
        controlsWindow->setVisible(true);

#if JUCE_LINUX || JUCE_BSD
        accessibility = std::make_unique<q5::dbus::AtspiBridge>(getApplicationName());
        if (commandLine.contains("--commands"))
            juce::LinuxEventLoop::registerFdCallback(STDIN_FILENO, [this](int) { readCommands(); });
#endif

        // Plugged a second after start, as if the cable went in then.
        juce::Timer::callAfterDelay(1000, [this] { bus.plug(device); });
    }

    void shutdown() override
    {
#if JUCE_LINUX || JUCE_BSD
        accessibility = nullptr;
#endif
        controlsWindow = nullptr;
        panelWindow = nullptr;
    }

    void systemRequestedQuit() override
    {
        quit();
    }

private:
#if JUCE_LINUX || JUCE_BSD
    void readCommands()
    {
        char chunk[256];
        const auto n = ::read(STDIN_FILENO, chunk, sizeof(chunk));
        if (n <= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback(STDIN_FILENO);
            return;
        }
        pendingInput += juce::String::fromUTF8(chunk, static_cast<int>(n));
        while (pendingInput.containsChar('\n'))
        {
            run(pendingInput.upToFirstOccurrenceOf("\n", false, false).trim());
            pendingInput = pendingInput.fromFirstOccurrenceOf("\n", false, false);
        }
    }

    void run(const juce::String& command)
    {
        // Replies other than "received"'s go to standard error: scripts read
        // standard output as the device's messages.
        if (command == "plug")
        {
            if (!bus.plug(device))
                std::cerr << "already plugged" << std::endl;
        }
        else if (command == "unplug")
        {
            if (!bus.unplug(device))
                std::cerr << "already unplugged" << std::endl;
        }
        else if (command.startsWith("level "))
            device->turnHardwareKnob(command.fromFirstOccurrenceOf(" ", false, false).getDoubleValue());
        else if (command == "quit")
            systemRequestedQuit();
        else if (command == "received")
        {
            const auto received = device->getReceived();
            for (size_t i = reported; i < received.size(); ++i)
                std::cout << juce::String::toHexString(received[i].getRawData(), received[i].getRawDataSize())
                          << std::endl;
            reported = received.size();
            std::cout << "end" << std::endl;
        }
    }

    juce::String pendingInput;
    size_t reported = 0;
    std::unique_ptr<q5::dbus::AtspiBridge> accessibility;
#endif

    VirtualMidiBus bus;
    std::shared_ptr<VirtualQ5> device = std::make_shared<VirtualQ5>();
    std::unique_ptr<NewProjectApplication::MainWindow> panelWindow;
    std::unique_ptr<juce::DocumentWindow> controlsWindow;
};
} // namespace

START_JUCE_APPLICATION(DemoApplication)
