#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The device's own end of the emulated USB MIDI link: the raw MIDI node of
// the gadget's sound card, found by the card's id. At a USB unplug the card
// goes away and reads fail; the port then waits for the card to come back,
// under whatever number it gets.
class GadgetMidiPort
{
public:
    explicit GadgetMidiPort(std::string cardId) : id(std::move(cardId)) {}
    ~GadgetMidiPort();

    // Waits up to timeoutMs for bytes; empty when none came or the port is
    // (or has just gone) away. Called from one reading thread only.
    std::vector<std::uint8_t> read(int timeoutMs);

    // Writes all bytes, waiting while the link is busy; false when the port
    // is not there or went away meanwhile.
    bool write(const std::uint8_t* data, std::size_t size);

    bool isOpen() const;
    std::string nodePath() const;

private:
    bool reopen();
    void closeLocked();
    std::string findNode() const;

    const std::string id;
    mutable std::mutex lock;
    int fd = -1;
    std::string node;
};
