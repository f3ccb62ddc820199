#pragma once

#include "testing/Q5Model.h"
#include "testing/VirtualMidiBus.h"

// The Velmora Q5 on the virtual bus: the device's model, fed by what the
// panel sends and answering on the bus's delivery thread.
class VirtualQ5 final : public VirtualMidiDevice
{
public:
    explicit VirtualQ5(juce::String name = "Velmora Q5");

    using State = Q5Model::State;

    State getState() const;
    void setState(const State& newState);

    // As when the device's own knob turns: it reports the new level.
    void turnHardwareKnob(double level);
    // Sends its full state: one source message, then one level message.
    void reportState();

    static juce::MidiMessage levelMessage(int input12, int output12, int output34)
    {
        return Q5Model::levelMessage(input12, output12, output34);
    }
    static juce::MidiMessage sourceMessage(bool inst, bool line, bool pad)
    {
        return Q5Model::sourceMessage(inst, line, pad);
    }

    int getNumConnectMessages() const;

private:
    void handleMessageFromPanel(const juce::MidiMessage& message) override;
    void sendAll(const std::vector<juce::MidiMessage>& messages);

    mutable juce::CriticalSection modelLock;
    Q5Model model;
};
