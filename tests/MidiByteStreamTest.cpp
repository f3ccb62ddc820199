// The device program's reading of a raw MIDI byte stream.

#include "testing/MidiByteStream.h"

#include <gtest/gtest.h>

using Bytes = MidiByteStream::Bytes;

TEST(MidiByteStream, CutsAStreamIntoMessages)
{
    struct Case
    {
        const char* what;
        Bytes stream;
        std::vector<Bytes> messages;
    };

    // Data bytes after a channel status reuse it (running status). A real-time byte inside a SysEx
    // is delivered at once and the SysEx continues. A new status byte ends an open SysEx, which is
    // delivered without its end byte. A system common byte clears running status, so later data
    // bytes and stray ones each come out alone.
    const Case cases[]{
        {"connect message",
         {0xF0, 0x00, 0x30, 0x13, 0x00, 0x00, 0x00, 0xF7},
         {{0xF0, 0x00, 0x30, 0x13, 0x00, 0x00, 0x00, 0xF7}}},
        {"note on with running status",
         {0x90, 0x3C, 0x40, 0x3E, 0x40},
         {{0x90, 0x3C, 0x40}, {0x90, 0x3E, 0x40}}},
        {"clock inside a SysEx", {0xF0, 0x01, 0xF8, 0x02, 0xF7}, {{0xF8}, {0xF0, 0x01, 0x02, 0xF7}}},
        {"SysEx cut off by a note",
         {0xF0, 0x00, 0x30, 0x90, 0x3C, 0x40},
         {{0xF0, 0x00, 0x30}, {0x90, 0x3C, 0x40}}},
        {"SysEx cut off by another SysEx",
         {0xF0, 0x01, 0xF0, 0x02, 0xF7},
         {{0xF0, 0x01}, {0xF0, 0x02, 0xF7}}},
        {"program change and song select", {0xC0, 0x05, 0xF3, 0x01}, {{0xC0, 0x05}, {0xF3, 0x01}}},
        {"system common ends running status",
         {0x90, 0x3C, 0x40, 0xF6, 0x3C},
         {{0x90, 0x3C, 0x40}, {0xF6}, {0x3C}}},
        {"stray data bytes", {0x01, 0x02}, {{0x01}, {0x02}}},
        {"lone end byte", {0xF7}, {{0xF7}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> got;
        // Each message reaches the callback synchronously during feed.
        MidiByteStream stream([&](const Bytes& message) { got.push_back(message); });
        stream.feed(c.stream.data(), c.stream.size());
        EXPECT_EQ(got, c.messages);
    }
}

TEST(MidiByteStream, ResetDropsAMessageInProgress)
{
    std::vector<Bytes> got;
    MidiByteStream stream([&](const Bytes& message) { got.push_back(message); });
    const Bytes before{0xF0, 0x00, 0x30}, after{0x7F, 0xF0, 0x01, 0xF7};
    stream.feed(before.data(), before.size());
    stream.reset();
    stream.feed(after.data(), after.size());
    // After reset the partial SysEx is never delivered, and 0x7F, with no status before it, comes
    // out alone.
    EXPECT_EQ(got, (std::vector<Bytes>{{0x7F}, {0xF0, 0x01, 0xF7}}));
}
