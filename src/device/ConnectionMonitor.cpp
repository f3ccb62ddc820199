// Finds the Q5 by its port names on every timer tick, opens and closes its
// ports, and fades the disconnect veil in and out.

#include "device/ControlHandlers.h"
#include "device/IncomingMessages.h"

#include <cmath>

namespace
{
const juce::String devicePattern{"Velmora Q5"};

bool matchesDevice(const juce::MidiDeviceInfo& info)
{
    return info.name.equalsIgnoreCase(devicePattern) || info.name.contains(devicePattern);
}

template <typename Port> bool isListed(const Port& port, const juce::Array<juce::MidiDeviceInfo>& devices)
{
    const auto name = port.getName();
    const auto identifier = port.getIdentifier();
    return std::any_of(devices.begin(), devices.end(),
                       [&](const juce::MidiDeviceInfo& info)
                       { return info.name == name && info.identifier == identifier; });
}

bool isFullyOpaque(const juce::Component& image)
{
    return std::trunc(image.getAlpha() * 100.0f) / 100.0f == 1.0f;
}
} // namespace

void MainComponent::tickSoon()
{
    if (getTimerInterval() != timerIntervalMs)
        startTimer(timerIntervalMs);
}

void MainComponent::timerCallback()
{
    // The pace of the ticks, set when this one is done: every 40 ms while
    // something is under way (a fade, ports opened or closed); once a tick
    // changed nothing, only the backstop and the ports' announcements bring
    // the next, if the ports announce their changes.
    struct Pace
    {
        MainComponent& panel;
        const MidiInputPort* const input = panel.midiInput.get();
        const MidiOutputPort* const output = panel.midiOutput.get();

        ~Pace()
        {
            const bool busy =
                panel.monitorState != 0 || panel.midiInput.get() != input || panel.midiOutput.get() != output;
            const auto interval =
                busy || !panel.midiPorts.announcesChanges() ? timerIntervalMs : backstopIntervalMs;
            if (panel.getTimerInterval() != interval)
                panel.startTimer(interval);
        }
    } const pace{*this};

    constexpr float fadeStep = 0.1f;
    juce::Component* const images[]{disconnectOverlay.get(), disconnectBanner.get()};
    juce::Component* const controls[]{lineInButton.get(), instButton.get(), gainSlider.get()};

    const auto setControlsEnabled = [&controls](bool enabled)
    {
        for (auto* control : controls)
            control->setEnabled(enabled);
    };

    const auto setHandlerOutput = [this](MidiOutputPort* output)
    {
        sliderHandler->output = output;
        labelHandler->output = output;
        buttonHandler->output = output;
    };

    // Fade step.
    if (monitorState == 1)
    {
        for (auto* image : images)
            if (image->getAlpha() > 0.0f)
                image->setAlpha(std::max(0.0f, image->getAlpha() - fadeStep));

        if (disconnectOverlay->getAlpha() == 0.0f && disconnectBanner->getAlpha() == 0.0f)
        {
            for (auto* image : images)
                image->setVisible(false);
            monitorState = 0;
        }
    }
    else if (monitorState == 2)
    {
        if (!disconnectOverlay->isVisible() && !disconnectBanner->isVisible())
            for (auto* image : images)
                image->setVisible(true);

        for (auto* image : images)
            if (image->getAlpha() <= 1.0f)
                image->setAlpha(std::min(1.0f, image->getAlpha() + fadeStep));

        if (isFullyOpaque(*disconnectOverlay) && isFullyOpaque(*disconnectBanner))
            monitorState = 0;
    }

    // Change test: nothing to do while the device count is the remembered one
    // or a fade is still running.
    const auto inputs = midiPorts.getInputDevices();
    if (inputs.size() == lastDeviceCount || monitorState != 0)
        return;

    // Input side.
    if (midiInput == nullptr)
    {
        for (const auto& info : inputs)
        {
            if (matchesDevice(info))
            {
                midiInput = midiPorts.openInput(info.identifier, midiCallback.get());
                if (midiInput != nullptr)
                {
                    midiCallback->owner = this;
                    midiCallback->enabled = true;
                    midiInput->start();
                }
            }

            if (midiInput != nullptr && midiInput->getName().contains(devicePattern))
                break;
        }

        setControlsEnabled(false);

        // The ports were closed to be reopened (another port came or went) and
        // the Q5 went before this tick: nothing else would raise the veil.
        if (midiInput == nullptr && buttonHandler->connected)
        {
            lastDeviceCount = inputs.size();
            setHandlerOutput(nullptr);
            buttonHandler->connected = false;
            monitorState = 2;
        }
    }
    else if (!isListed(*midiInput, inputs))
    {
        lastDeviceCount = inputs.size();
        setControlsEnabled(false);
        midiInput->stop();
    }
    else
    {
        // Still listed: the ports are closed below to be reopened at the next
        // tick. That tick must come even if by then the count is back to the
        // remembered one (another device plugged and unplugged again), or the
        // panel would stay enabled with no port open.
        lastDeviceCount = -1;
    }

    // Output side.
    const auto outputs = midiPorts.getOutputDevices();

    // Without an open input there is no connection to make: opening the
    // output alone would leave it open past the tick.
    if (midiOutput == nullptr && midiInput != nullptr && !outputs.isEmpty())
    {
        for (const auto& info : outputs)
        {
            if (!matchesDevice(info))
                continue;

            midiOutput = midiPorts.openOutput(info.identifier);
            // The previous output, if any, is gone now: never leave it with the handlers.
            setHandlerOutput(midiOutput.get());

            // An output that failed to open is no connection: the veil stays,
            // the controls stay disabled, and the next tick scans again.
            if (midiOutput == nullptr)
                continue;

            buttonHandler->connected = true;
            repaint();
            midiOutput->sendMessageNow(q5::makeConnectMessage());
            monitorState = 1;
            setControlsEnabled(true);
        }

        if (midiOutput != nullptr && midiOutput->getName().contains(devicePattern))
        {
            lastDeviceCount = inputs.size();
            return;
        }
    }
    else if (midiOutput != nullptr && !isListed(*midiOutput, outputs))
    {
        setHandlerOutput(nullptr);
        buttonHandler->connected = false;
        monitorState = 2;
    }

    // Close both ports. When the device is still listed (only the count
    // changed), the next tick opens them again and sends the connect message.
    setHandlerOutput(nullptr);
    midiInput.reset();
    midiOutput.reset();
}
