/*
 * Encodes and decodes the device's SysEx settings messages and keeps the state they carry. receive
 * strips the F0 and F7 and matches the header and type byte. It then counts a connect, answering
 * with report when answersConnect is set, or overwrites the levels or the flags in state. turnKnob
 * and report build outgoing messages from state through levelMessage and sourceMessage.
 */
#include "testing/Q5Model.h"

namespace
{
constexpr std::uint8_t header[]{0x00, 0x30, 0x13};

// data points after the F0; size counts the data bytes only.
bool hasHeader(const std::uint8_t* data, int size, std::uint8_t type, int length)
{
    return size >= 6 + length && data[0] == header[0] && data[1] == header[1] && data[2] == header[2] &&
           data[3] == type && data[5] == length;
}

// Joins two 7-bit bytes, high first: bytes 2 and 44 give 2*128+44 = 300.
int level(const std::uint8_t* data, int at)
{
    return (data[at] << 7) | data[at + 1];
}

// With low, this splits a value into two 7-bit bytes, and only its low 14 bits survive: 16384 goes
// out as 0 and 0.
std::uint8_t high(int value)
{
    return static_cast<std::uint8_t>((value >> 7) & 0x7F);
}

std::uint8_t low(int value)
{
    return static_cast<std::uint8_t>(value & 0x7F);
}
} // namespace

juce::MidiMessage Q5Model::levelMessage(int input12, int output12, int output34)
{
    // Six data bytes after the header, matching the length in byte 5; createSysExMessage adds the
    // F0 and F7.
    const std::uint8_t data[]{header[0],      header[1],     header[2],      0x22,
                              0x00,           0x06,          high(input12),  low(input12),
                              high(output12), low(output12), high(output34), low(output34)};
    return juce::MidiMessage::createSysExMessage(data, static_cast<int>(sizeof(data)));
}

juce::MidiMessage Q5Model::sourceMessage(bool inst, bool line, bool pad)
{
    // Length 5 counts the three flags and the two trailing zeros.
    const std::uint8_t data[]{header[0],
                              header[1],
                              header[2],
                              0x21,
                              0x00,
                              0x05,
                              static_cast<std::uint8_t>(inst ? 1 : 0),
                              static_cast<std::uint8_t>(line ? 1 : 0),
                              static_cast<std::uint8_t>(pad ? 1 : 0),
                              0x00,
                              0x00};
    return juce::MidiMessage::createSysExMessage(data, static_cast<int>(sizeof(data)));
}

std::vector<juce::MidiMessage> Q5Model::receive(const std::uint8_t* raw, int size)
{
    // Only whole SysEx messages carry settings.
    if (size < 2 || raw[0] != 0xF0 || raw[size - 1] != 0xF7)
        return {};

    // length leaves out the F0 and F7, so an 8-byte connect message leaves the 6 data bytes
    // hasHeader needs.
    const auto* data = raw + 1;
    const auto length = size - 2;

    if (hasHeader(data, length, 0x00, 0))
    {
        // Counted even when answersConnect is false, so connects that got no answer still show.
        ++connects;
        if (answersConnect)
            return report();
    }
    else if (hasHeader(data, length, 0x22, 6))
    {
        state.input12 = level(data, 6);
        state.output12 = level(data, 8);
        state.output34 = level(data, 10);
    }
    else if (hasHeader(data, length, 0x21, 5))
    {
        state.inst = data[6] != 0;
        state.line = data[7] != 0;
        state.pad = data[8] != 0;
    }

    return {};
}

juce::MidiMessage Q5Model::turnKnob(int input12)
{
    state.input12 = input12;
    return levelMessage(state.input12, state.output12, state.output34);
}

std::vector<juce::MidiMessage> Q5Model::report() const
{
    return {sourceMessage(state.inst, state.line, state.pad),
            levelMessage(state.input12, state.output12, state.output34)};
}
