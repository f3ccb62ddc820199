/*
 * Splits a raw MIDI byte stream into whole messages, handed to deliver one at a time. Real-time
 * bytes pass straight through, even in the middle of a message. A sysex gathers until F7 or any
 * other status byte. Channel messages collect their data bytes in pending and keep running status.
 * State lasts across feed calls until reset.
 */
#include "testing/MidiByteStream.h"

int MidiByteStream::dataBytesAfter(std::uint8_t status)
{
    // The top nibble gives the channel message type: program change and channel pressure take one
    // data byte, the others take two.
    switch (status & 0xF0)
    {
    case 0xC0:
    case 0xD0:
        return 1;
    case 0xF0:
        break;
    default:
        return 2;
    }

    // System common: F1 and F3 take one data byte, F2 takes two, and the rest take none.
    switch (status)
    {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

void MidiByteStream::reset()
{
    sysex.clear();
    pending.clear();
    inSysex = false;
    runningStatus = 0;
}

void MidiByteStream::feed(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        feed(data[i]);
}

void MidiByteStream::feed(std::uint8_t byte)
{
    if (byte >= 0xF8)
    {
        deliver({byte});
        return;
    }

    if (inSysex)
    {
        if (byte < 0x80)
        {
            sysex.push_back(byte);
            return;
        }

        // Any other status byte also ends the sysex, which is then delivered without F7, and the
        // byte goes on to be handled as a new status below.
        if (byte == 0xF7)
            sysex.push_back(byte);
        deliver(sysex);
        sysex.clear();
        inSysex = false;
        if (byte == 0xF7)
            return;
    }

    if (byte == 0xF0)
    {
        sysex = {byte};
        inSysex = true;
        pending.clear();
        runningStatus = 0;
        return;
    }

    if (byte >= 0x80)
    {
        pending = {byte};
        // System common messages cancel running status.
        runningStatus = byte < 0xF0 ? byte : 0;
        if (dataBytesAfter(byte) == 0)
        {
            deliver(pending);
            pending.clear();
        }
        return;
    }

    // A data byte with no status to attach to is delivered on its own.
    if (pending.empty())
    {
        if (runningStatus == 0)
        {
            deliver({byte});
            return;
        }
        pending = {runningStatus};
    }

    pending.push_back(byte);
    // With running status 0x90, the bytes 3C 40 complete a three-byte message, and a further 3C
    // starts pending again as {0x90, 0x3C}.
    if (static_cast<int>(pending.size()) == 1 + dataBytesAfter(pending.front()))
    {
        deliver(pending);
        pending.clear();
    }
}
