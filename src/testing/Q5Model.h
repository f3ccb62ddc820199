#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// What the Velmora Q5 does with the messages it receives: it keeps its own
// levels and source flags, takes over every level and source message, and
// answers the connect message with its state. How the bytes travel is left
// to its users: the virtual bus's device and the program that plays the
// device on an emulated USB port.
class Q5Model
{
public:
    struct State
    {
        int input12 = 0; // level times ten, as on the wire
        int output12 = 0;
        int output34 = 0;
        bool inst = false;
        bool line = true;
        bool pad = false;
    };

    // One complete message as it arrived (raw bytes, SysEx with F0 and F7).
    // Returns what the device answers, in order.
    std::vector<juce::MidiMessage> receive(const std::uint8_t* data, int size);

    // As when the device's own knob turns: the new state's level message.
    juce::MidiMessage turnKnob(int input12);

    // The full state: one source message, then one level message.
    std::vector<juce::MidiMessage> report() const;

    static juce::MidiMessage levelMessage(int input12, int output12, int output34);
    static juce::MidiMessage sourceMessage(bool inst, bool line, bool pad);

    State state;
    int connects = 0;
    // A device that has fallen silent takes messages over but answers none.
    bool answersConnect = true;
};
