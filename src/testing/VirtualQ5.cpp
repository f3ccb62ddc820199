/*
 * Wraps a Q5Model as a device on the virtual bus. Messages from the panel reach
 * handleMessageFromPanel on the sender's thread, and the model's answers, knob turns and reports
 * go out through send to the bus's delivery queue. modelLock guards the model across those
 * threads, and each send happens after it is released.
 */
#include "testing/VirtualQ5.h"

VirtualQ5::VirtualQ5(juce::String name) : VirtualMidiDevice(std::move(name)) {}

VirtualQ5::State VirtualQ5::getState() const
{
    const juce::ScopedLock sl(modelLock);
    return model.state;
}

void VirtualQ5::setState(const State& newState)
{
    const juce::ScopedLock sl(modelLock);
    model.state = newState;
}

int VirtualQ5::getNumConnectMessages() const
{
    const juce::ScopedLock sl(modelLock);
    return model.connects;
}

void VirtualQ5::turnHardwareKnob(double newLevel)
{
    juce::MidiMessage message;
    {
        const juce::ScopedLock sl(modelLock);
        // Levels go as tenths, so 12.5 becomes 125. The small addition keeps a product that lands
        // a hair below a whole number from truncating one step lower.
        message = model.turnKnob(static_cast<int>(newLevel * 10.0 + 1.0e-7));
    }
    send(message);
}

void VirtualQ5::reportState()
{
    std::vector<juce::MidiMessage> messages;
    {
        const juce::ScopedLock sl(modelLock);
        messages = model.report();
    }
    sendAll(messages);
}

void VirtualQ5::handleMessageFromPanel(const juce::MidiMessage& message)
{
    std::vector<juce::MidiMessage> answers;
    {
        const juce::ScopedLock sl(modelLock);
        // The raw bytes still include F0 and F7, as receive expects; anything else gets no answer.
        answers = model.receive(message.getRawData(), message.getRawDataSize());
    }
    // Sent outside the lock: the bus may deliver at once.
    sendAll(answers);
}

void VirtualQ5::sendAll(const std::vector<juce::MidiMessage>& messages)
{
    for (const auto& message : messages)
        send(message);
}
