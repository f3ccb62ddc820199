/*
 * Connects to the device program over a Unix stream socket whose path comes from Q5_DEVICE_SOCKET,
 * and talks to it in newline-ended text lines. Each command is one line; replies are collected
 * until an "ok" line, and an "error" line throws. received() and send() wrap the "received" and
 * "send" commands, turning hex words into byte values and back. The static plug() and unplug() do
 * not use the socket; they write the gadget's UDC file in configfs. Failures surface as
 * std::runtime_error.
 */
#pragma once

// The emulated Q5 inside the USB lane's guest, seen from a test: the device
// program's control socket and the gadget's plug.

#include <juce_core/juce_core.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace usbtest
{
using Bytes = std::vector<int>; // as testsupport::Bytes

class UsbQ5
{
public:
    UsbQ5()
    {
        const auto* path = std::getenv("Q5_DEVICE_SOCKET");
        if (path == nullptr)
            throw std::runtime_error(
                "Q5_DEVICE_SOCKET is not set: these tests run inside the USB lane's guest");

        sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // At most sun_path's size minus one characters are copied, so the value-initialised
        // address always keeps a terminating zero.
        std::string(path).copy(address.sun_path, sizeof(address.sun_path) - 1);
        if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0)
            throw std::runtime_error("cannot reach the device program");
    }

    ~UsbQ5() { ::close(sock); }

    std::vector<std::string> command(const std::string& line)
    {
        const auto text = line + "\n";
        // A short write counts as failure, with no retry.
        if (::write(sock, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("device program gone");

        std::vector<std::string> lines;
        for (;;)
        {
            auto reply = readLine();
            if (reply == "ok")
                return lines;
            // rfind at position 0 tests for an "error" prefix, so "errors: 2" also throws.
            if (reply.rfind("error", 0) == 0)
                throw std::runtime_error(line + " -> " + reply);
            lines.push_back(reply);
        }
    }

    std::vector<Bytes> received()
    {
        std::vector<Bytes> messages;
        for (const auto& line : command("received"))
        {
            // "msg MS HEX..."
            const auto words = juce::StringArray::fromTokens(juce::String(line), " ", "");
            Bytes bytes;
            // Words 0 and 1 ("msg" and MS) are skipped, so "msg 12 90 3c 7f" yields {0x90, 0x3c,
            // 0x7f}.
            for (int i = 2; i < words.size(); ++i)
                bytes.push_back(words[i].getHexValue32());
            messages.push_back(bytes);
        }
        return messages;
    }

    void send(const Bytes& bytes)
    {
        std::string line = "send";
        for (auto b : bytes)
            line += " " + juce::String::toHexString(b).toStdString();
        command(line);
    }

    static void plug() { writeUdc(udcName()); }
    static void unplug() { writeUdc(""); }

private:
    std::string readLine()
    {
        std::string line;
        char c;
        // Reads one byte per call, so no bytes past the newline are consumed; end of stream or a
        // read error throws.
        while (::read(sock, &c, 1) == 1)
        {
            if (c == '\n')
                return line;
            line += c;
        }
        throw std::runtime_error("device program hung up");
    }

    static std::string udcName()
    {
        const auto controllers =
            juce::File("/sys/class/udc").findChildFiles(juce::File::findDirectories, false);
        if (controllers.isEmpty())
            throw std::runtime_error("no USB device controller");
        // With several controllers, whichever comes first in findChildFiles' result is used.
        return controllers.getFirst().getFileName().toStdString();
    }

    static void writeUdc(const std::string& name)
    {
        // Writing a controller name binds the gadget, and an empty line unbinds it.
        std::ofstream udc("/sys/kernel/config/usb_gadget/q5/UDC");
        udc << name << "\n";
    }

    int sock = -1;
};
} // namespace usbtest
