/*
 * Turns the panel's slider, gain label and buttons into device state and sends it. A level is
 * written as two encoded bytes into the owner's parameter block and sent as one level message. A
 * source choice is a flag in the source block, sent as a source message. Nothing is sent without
 * an output port, and a level change is held back while hpMuteState is 1. The close and min
 * buttons either hide the application in the tray or minimise the window that holds the panel.
 */
#include "device/ControlHandlers.h"

#include "shell/AppVisibility.h"
#include "shell/Tray.h"
#include "shell/WindowManager.h"

namespace
{
constexpr double maximumGain = 26.0;

// encodeLevel splits the level into a high and a low byte, stored at highByte and the byte after
// it, so highByte must name the first byte of a pair inside the block.
void storeLevel(q5::LevelBlock& block, int highByte, double level)
{
    const auto [high, low] = q5::encodeLevel(level);
    block[static_cast<std::size_t>(highByte)] = high;
    block[static_cast<std::size_t>(highByte) + 1] = low;
}

// The window is two parents up: the control's parent, then that parent's parent. The result is
// null when either parent is missing or the outer one is not a ResizableWindow.
juce::ResizableWindow* mainWindowOf(juce::Component& control)
{
    if (auto* panel = control.getParentComponent())
        return dynamic_cast<juce::ResizableWindow*>(panel->getParentComponent());
    return nullptr;
}
} // namespace

namespace q5
{
// The message goes into a buffer at sample position 0 and is sent at once.
void sendLevel(MidiOutputPort* output, const LevelBlock& block)
{
    if (output == nullptr)
        return;

    juce::MidiBuffer buffer;
    buffer.addEvent(makeLevelMessage(block), 0);
    output->sendBlockOfMessagesNow(buffer);
}

void sendSource(MidiOutputPort* output, const SourceBlock& block)
{
    if (output != nullptr)
        output->sendMessageNow(makeSourceMessage(block));
}
} // namespace q5

void MainComponent::sliderListener::sliderValueChanged(juce::Slider* slider)
{
    const auto name = slider->getName();
    const auto value = slider->getValue();
    auto& block = owner->parameterBlock;

    // A slider whose name matches none of these leaves the block unchanged, but its value is still
    // shown on the label and the block is still sent.
    if (name == "input1/2")
        storeLevel(block, q5::inputLevelHigh, value);
    else if (name == "output1/2")
        storeLevel(block, q5::output12LevelHigh, value);
    else if (name == "output3/4")
        storeLevel(block, q5::output34LevelHigh, value);

    owner->gainLabel->setText(juce::String(value), juce::dontSendNotification);

    // While hpMuteState is 1 the new level stays only in the block. It reaches the device when
    // unmuting sends parameterBlock.
    if (output != nullptr && owner->hpMuteState != 1)
        q5::sendLevel(output, block);
}

void MainComponent::labelListener::labelTextChanged(juce::Label* label)
{
    auto text = label->getText();

    // Typed values above the limit are clamped, so "30" becomes the text of 26.0.
    if (text.getDoubleValue() > maximumGain)
        text = juce::String(maximumGain);

    if (text.startsWithChar('.'))
    {
        // A lone "." is emptied first, so the prefix gives "0" rather than "0."; ".5" becomes
        // "0.5".
        if (text == ".")
            text = {};
        text = "0" + text;
    }

    label->setText(text, juce::dontSendNotification);

    const auto level = text.getDoubleValue();
    owner->gainSlider->setValue(level, juce::dontSendNotification);
    // The typed value, not the slider's snapped one, goes to the device.
    storeLevel(owner->parameterBlock, q5::inputLevelHigh, level);

    if (output != nullptr && owner->hpMuteState != 1)
        q5::sendLevel(output, owner->parameterBlock);
}

void MainComponent::btnListener::buttonClicked(juce::Button* button)
{
    // The toggle is flipped by hand, so `on` below is the state after this click.
    button->setToggleState(!button->getToggleState(), juce::dontSendNotification);

    const auto name = button->getName();

    // When not connected, toggles still flip but the source block is untouched and nothing is
    // sent; close and min work either way.
    if (connected)
    {
        const bool on = button->getToggleState();
        const auto flag = [](bool set) { return static_cast<std::uint8_t>(set ? 1 : 0); };

        if (name == "inst")
        {
            // Inst and line in are exclusive: the other button takes the opposite state, both
            // flags are rewritten and the whole block is sent.
            owner->lineInButton->setToggleState(!on, juce::dontSendNotification);
            sourceBlock[q5::instFlag] = flag(on);
            sourceBlock[q5::lineFlag] = flag(!on);
            q5::sendSource(output, sourceBlock);
        }
        else if (name == "line in")
        {
            owner->instButton->setToggleState(!on, juce::dontSendNotification);
            sourceBlock[q5::instFlag] = flag(!on);
            sourceBlock[q5::lineFlag] = flag(on);
            q5::sendSource(output, sourceBlock);
        }
        else if (name == "pad")
        {
            // Pad is independent of the inst and line-in pair.
            sourceBlock[q5::padFlag] = flag(on);
            q5::sendSource(output, sourceBlock);
        }
        else if (name.equalsIgnoreCase("btn_HPMute"))
        {
            // Muting sends mutedBlock; unmuting sends parameterBlock, including any level changes
            // made while muted.
            q5::sendLevel(output, on ? owner->mutedBlock : owner->parameterBlock);
        }
    }

    if (name == "close")
    {
        if (auto* window = mainWindowOf(*button))
        {
            // Without a tray icon nothing could bring a hidden panel back.
            if (owner->tray != nullptr && owner->tray->hasIcon())
                AppVisibility::hideApplication(*window);
            else
                window->setMinimised(true);
        }
    }
    else if (name == "min")
    {
        if (auto* window = mainWindowOf(*button))
        {
            // A window manager with no minimised state (a tiling one) ignores
            // the request; out of the way in the tray is the nearest thing.
            if (!WindowManager::canMinimise(*window) && owner->tray != nullptr && owner->tray->hasIcon())
                AppVisibility::hideApplication(*window);
            else
                window->setMinimised(true);
        }
    }
}
