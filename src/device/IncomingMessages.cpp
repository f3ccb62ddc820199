/*
 * Copies the device's sysex messages on the MIDI thread and applies them on the message thread.
 * Each message's data goes into the queue under queueLock, with its size ahead of it as a
 * native-order 32-bit value. The async update swaps the queue out and replays every message in
 * order. Level messages update the owner's parameter block and source messages update the button
 * handler's source block. The slider, label and inst/line buttons are set once per batch, from the
 * last accepted values. apply runs the same steps for a single message without the queue.
 */
#include "device/IncomingMessages.h"

#include "device/ControlHandlers.h"

#include <cstring>

MainComponent::myCallback::~myCallback()
{
    cancelPendingUpdate();
}

void MainComponent::myCallback::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    // Messages are dropped unless they are sysex and enabled is set.
    if (!message.isSysEx() || !enabled.load())
        return;

    // A lone 0xF0 claims a data size of -1; nothing that short is applied.
    const auto size = message.getSysExDataSize();
    // The data must reach past typeByte, so data[typeByte] can be read when the message is
    // applied.
    if (size <= q5::typeByte)
        return;
    const auto* data = message.getSysExData();
    // This size header comes first, then size data bytes; applyPending reads the same layout.
    const auto header = static_cast<std::uint32_t>(size);

    {
        const std::lock_guard<std::mutex> guard(queueLock);
        const auto* headerBytes = reinterpret_cast<const std::uint8_t*>(&header);
        queue.insert(queue.end(), headerBytes, headerBytes + sizeof(header));
        queue.insert(queue.end(), data, data + size);
    }

    // Several messages arriving before the update runs are drained in one handleAsyncUpdate.
    triggerAsyncUpdate();
}

void MainComponent::myCallback::handleAsyncUpdate()
{
    applyPending();
}

void MainComponent::myCallback::applyPending()
{
    JUCE_ASSERT_MESSAGE_THREAD

    {
        const std::lock_guard<std::mutex> guard(queueLock);
        draining.swap(queue);
    }

    // Every message goes into the blocks, in arrival order; the controls are
    // set once, to the last level and source: nothing is painted between
    // two messages of one batch, so the ones before would never be seen.
    Shown shown;
    std::size_t pos = 0;
    // For example, a 6-byte message occupies 10 queue bytes: its size is read at pos 0, pos moves
    // to 4, takeOver gets bytes 4 to 9, and pos ends at 10.
    while (pos + sizeof(std::uint32_t) <= draining.size())
    {
        std::uint32_t size = 0;
        std::memcpy(&size, draining.data() + pos, sizeof(size));
        pos += sizeof(size);
        takeOver(draining.data() + pos, static_cast<int>(size), shown);
        pos += size;
    }
    show(shown);

    // Cleared so the next swap hands an empty vector back to the queue.
    draining.clear();
}

void MainComponent::myCallback::cancelPending()
{
    cancelPendingUpdate();
    const std::lock_guard<std::mutex> guard(queueLock);
    // The pending update is cancelled before the queue is emptied, under the same lock the MIDI
    // thread uses.
    queue.clear();
}

void MainComponent::myCallback::apply(const std::uint8_t* data, int size)
{
    Shown shown;
    takeOver(data, size, shown);
    show(shown);
}

void MainComponent::myCallback::takeOver(const std::uint8_t* data, int size, Shown& shown)
{
    if (owner == nullptr || size <= q5::typeByte)
        return;

    switch (data[q5::typeByte])
    {
    case q5::levelType:
        // The shown level is decoded from this message's bytes, and only if takeOverLevel accepted
        // them. A later message in the batch overwrites it.
        if (q5::takeOverLevel(owner->parameterBlock, data, size))
            shown.level = q5::decodeLevel(data[q5::inputLevelHigh], data[q5::inputLevelLow]);
        break;

    case q5::sourceType:
        if (q5::takeOverSource(owner->buttonHandler->sourceBlock, data, size))
            shown.inst = data[q5::instFlag] != 0;
        break;

    default:
        break;
    }
}

void MainComponent::myCallback::show(const Shown& shown)
{
    if (owner == nullptr)
        return;

    if (shown.level.has_value())
    {
        owner->gainSlider->setValue(*shown.level, juce::dontSendNotification);
        owner->gainLabel->setText(juce::String(*shown.level), juce::dontSendNotification);
    }

    if (shown.inst.has_value())
    {
        // The two source buttons always show opposite states.
        owner->lineInButton->setToggleState(!*shown.inst, juce::dontSendNotification);
        owner->instButton->setToggleState(*shown.inst, juce::dontSendNotification);
    }
}
