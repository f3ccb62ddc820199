#pragma once

#include "device/MidiPorts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>
#include <vector>

// The least a JUCE program does on the panel's paths, on the same framework
// and the same ports: a knob and a typed value that send a level, a button
// that sends a source message, and a label that shows the level received.
// Placed as the panel places its knob, read-out and source button.
class Floor final : public juce::Component,
                    public juce::MidiInputCallback,
                    private juce::AsyncUpdater,
                    private juce::Slider::Listener,
                    private juce::Label::Listener
{
public:
    explicit Floor(MidiPortLayer& ports);
    ~Floor() override;

    void paint(juce::Graphics& g) override;
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override;
    // Whether the device's ports were there to open.
    bool isConnected() const { return input != nullptr && output != nullptr; }

    juce::Slider knob;
    juce::Label readout;
    juce::TextButton source{"LINE"};

private:
    void handleAsyncUpdate() override;
    void sliderValueChanged(juce::Slider*) override;
    void labelTextChanged(juce::Label*) override;
    void sendLevel(double level);

    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    std::mutex queueLock;
    std::vector<juce::MidiMessage> queue, draining;
    bool inst = false;
};
