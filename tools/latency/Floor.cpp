/*
 * A minimal JUCE component that shows a knob, an editable read-out and a source button, and talks
 * to the first input and output ports whose names contain the device's name. Turning the knob or
 * typing a value sends a level message, and clicking the button sends a source message. MIDI
 * arriving on the input's thread is queued under a mutex, then handled in batches on the message
 * thread through an async update. Levels received set the knob and read-out without notifying the
 * listeners, so they are never echoed back to the device.
 */
#include "Floor.h"

#include "device/Protocol.h"

Floor::Floor(MidiPortLayer& ports)
{
    knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    // Levels run from 0 to 26 in tenths.
    knob.setRange(0.0, 26.0, 0.1);
    knob.setBounds(120, 64, 171, 176);
    knob.addListener(this);
    addAndMakeVisible(knob);

    readout.setJustificationType(juce::Justification::centred);
    readout.setFont(juce::Font(60.0f));
    // Opens its editor on a double-click, not a single one.
    readout.setEditable(false, true, false);
    readout.setBounds(145, 120, 120, 60);
    readout.addListener(this);
    addAndMakeVisible(readout);

    source.setBounds(340, 185, 96, 30);
    source.onClick = [this]
    {
        inst = !inst;
        // Each click toggles, and the block's two flags are always set opposite, so exactly one of
        // them is 1.
        auto block = q5::initialSourceBlock;
        block[q5::instFlag] = inst ? 1 : 0;
        block[q5::lineFlag] = inst ? 0 : 1;
        if (output != nullptr)
            output->sendMessageNow(q5::makeSourceMessage(block));
    };
    addAndMakeVisible(source);
    setSize(580, 300);

    // The system's ports carry more in their names ("Velmora Q5 MIDI 1").
    for (const auto& device : ports.getInputDevices())
        if (device.name.contains("Velmora Q5"))
            input = ports.openInput(device.identifier, this);
    for (const auto& device : ports.getOutputDevices())
        if (device.name.contains("Velmora Q5"))
            output = ports.openOutput(device.identifier);
    if (input != nullptr)
        input->start();
}

Floor::~Floor()
{
    input = nullptr;
    // Cancels an update still pending, so handleAsyncUpdate never runs on a destroyed component.
    cancelPendingUpdate();
}

void Floor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void Floor::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    {
        // Runs on the MIDI input's thread, so the queue is shared with the message thread and
        // needs the lock.
        const std::lock_guard<std::mutex> guard(queueLock);
        queue.push_back(message);
    }
    triggerAsyncUpdate();
}

void Floor::handleAsyncUpdate()
{
    {
        const std::lock_guard<std::mutex> guard(queueLock);
        // Swapping holds the lock only for an instant; draining is empty here because it is
        // cleared after each batch.
        draining.swap(queue);
    }
    for (const auto& message : draining)
    {
        const auto* data = message.getSysExData();
        // Every level in a batch is applied in order, so the last one is what stays shown.
        if (message.isSysEx() && message.getSysExDataSize() >= 12 && data[q5::typeByte] == q5::levelType)
        {
            const auto level = q5::decodeLevel(data[q5::inputLevelHigh], data[q5::inputLevelLow]);
            knob.setValue(level, juce::dontSendNotification);
            readout.setText(juce::String(level), juce::dontSendNotification);
        }
    }
    draining.clear();
}

void Floor::sliderValueChanged(juce::Slider*)
{
    readout.setText(juce::String(knob.getValue()), juce::dontSendNotification);
    sendLevel(knob.getValue());
}

void Floor::labelTextChanged(juce::Label*)
{
    // Text that is not a number reads as 0.0.
    const auto level = readout.getText().getDoubleValue();
    knob.setValue(level, juce::dontSendNotification);
    sendLevel(level);
}

void Floor::sendLevel(double level)
{
    // With no output port open, nothing is sent.
    if (output == nullptr)
        return;
    auto block = q5::initialLevelBlock;
    const auto [high, low] = q5::encodeLevel(level);
    block[q5::inputLevelHigh] = high;
    block[q5::inputLevelLow] = low;
    juce::MidiBuffer buffer;
    buffer.addEvent(q5::makeLevelMessage(block), 0);
    output->sendBlockOfMessagesNow(buffer);
}
