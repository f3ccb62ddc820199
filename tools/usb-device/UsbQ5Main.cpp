// Plays the Velmora Q5 on the device's end of an emulated USB MIDI link: the
// device's model answers what the panel sends, and a test drives it through
// a control socket, one command a line, each answer ending in "ok" or
// "error ...":
//
//   state                  -> state IN12 OUT12 OUT34 INST LINE PAD CONNECTS
//   set IN12 OUT12 OUT34 INST LINE PAD
//   knob IN12              the device's own knob: sends a level message
//   send HEX...            sends these bytes as they are
//   flood SECONDS HEX...   sends these bytes over and over, in the background
//   flood-stop             -> flooded BYTES
//   silent 0|1             whether the device leaves the connect message unanswered
//   received               -> one line "msg MS HEX..." a message, in order
//   clear                  forgets what was received
//   port                   -> port open NODE | port closed
//
//   q5_usb_device CARD_ID SOCKET_PATH

#include "GadgetMidiPort.h"
#include "testing/MidiByteStream.h"
#include "testing/Q5Model.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Uppercase pairs separated by spaces, so {0xF0, 0x7E} becomes "F0 7E". Four chars fit " XX" and
// its terminator.
std::string hex(const std::uint8_t* data, std::size_t size)
{
    std::string text;
    char byte[4];
    for (std::size_t i = 0; i < size; ++i)
    {
        std::snprintf(byte, sizeof(byte), i == 0 ? "%02X" : " %02X", data[i]);
        text += byte;
    }
    return text;
}

// Every remaining word must parse completely in base 16 and be at most 0xFF. One bad word fails
// the whole line, and so does a line with no bytes.
bool parseHex(std::istringstream& words, std::vector<std::uint8_t>& bytes)
{
    std::string word;
    while (words >> word)
    {
        char* end = nullptr;
        const auto value = std::strtoul(word.c_str(), &end, 16);
        if (*end != '\0' || value > 0xFF)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return !bytes.empty();
}

class Device
{
public:
    Device(std::string cardId) : port(std::move(cardId)) {}

    // The flood thread is stopped before the reader, and both are joined before members such as
    // port are destroyed.
    ~Device()
    {
        stopFlood();
        running = false;
        if (reader.joinable())
            reader.join();
    }

    // The reader starts only after every member is built, since readLoop uses them all.
    void start()
    {
        reader = std::thread([this] { readLoop(); });
    }

    // Parses one line: each verb either returns an error early or falls through to add the final
    // "ok".
    std::string command(const std::string& line)
    {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        std::ostringstream out;

        if (verb == "state")
        {
            // The model is shared with the reader thread, whose take changes it.
            const std::lock_guard<std::mutex> guard(modelLock);
            const auto& s = model.state;
            out << "state " << s.input12 << ' ' << s.output12 << ' ' << s.output34 << ' ' << s.inst << ' '
                << s.line << ' ' << s.pad << ' ' << model.connects << '\n';
        }
        else if (verb == "set")
        {
            Q5Model::State s;
            // All six values must parse, or the state stays untouched.
            if (!(words >> s.input12 >> s.output12 >> s.output34 >> s.inst >> s.line >> s.pad))
                return "error usage: set IN12 OUT12 OUT34 INST LINE PAD\n";
            const std::lock_guard<std::mutex> guard(modelLock);
            model.state = s;
        }
        else if (verb == "knob")
        {
            int level = 0;
            // Accepts 0 to 0x3FFF (16383), the largest 14-bit value.
            if (!(words >> level) || level < 0 || level > 0x3FFF)
                return "error usage: knob IN12\n";
            juce::MidiMessage message;
            {
                const std::lock_guard<std::mutex> guard(modelLock);
                // The message is built under the lock but sent after releasing it, so a slow write
                // cannot stall the reader's take.
                message = model.turnKnob(level);
            }
            if (!sendMessage(message))
                return "error no port\n";
        }
        else if (verb == "send")
        {
            std::vector<std::uint8_t> bytes;
            if (!parseHex(words, bytes))
                return "error usage: send HEX...\n";
            // Raw bytes skip the model entirely.
            if (!port.write(bytes.data(), bytes.size()))
                return "error no port\n";
        }
        else if (verb == "flood")
        {
            double seconds = 0;
            std::vector<std::uint8_t> bytes;
            if (!(words >> seconds) || !parseHex(words, bytes))
                return "error usage: flood SECONDS HEX...\n";
            // A running flood is joined first, so only one flood thread exists and the counter
            // restarts at zero. The lambda captures bytes by copy.
            stopFlood();
            flooding = true;
            flooded = 0;
            flooder = std::thread([this, seconds, bytes] { floodLoop(seconds, bytes); });
        }
        else if (verb == "flood-stop")
        {
            stopFlood();
            // Stopping joins the thread, so the reported count is final.
            out << "flooded " << flooded.load() << '\n';
        }
        else if (verb == "silent")
        {
            int silent = 0;
            if (!(words >> silent))
                return "error usage: silent 0|1\n";
            const std::lock_guard<std::mutex> guard(modelLock);
            // Any nonzero value makes the device silent.
            model.answersConnect = silent == 0;
        }
        else if (verb == "received")
        {
            const std::lock_guard<std::mutex> guard(modelLock);
            // Each entry is the milliseconds since the device started, to one decimal, followed by
            // the bytes in hex.
            for (const auto& entry : received)
                out << "msg " << entry.first << ' ' << entry.second << '\n';
        }
        else if (verb == "clear")
        {
            const std::lock_guard<std::mutex> guard(modelLock);
            received.clear();
        }
        else if (verb == "port")
        {
            out << (port.isOpen() ? "port open " + port.nodePath() : std::string("port closed")) << '\n';
        }
        else
        {
            return "error unknown command\n";
        }

        return out.str() + "ok\n";
    }

private:
    bool sendMessage(const juce::MidiMessage& message)
    {
        // port.write holds its lock for the whole message, so messages from commands, answers and
        // the flood never interleave byte by byte.
        return port.write(message.getRawData(), static_cast<std::size_t>(message.getRawDataSize()));
    }

    void readLoop()
    {
        MidiByteStream stream([this](const MidiByteStream::Bytes& bytes) { take(bytes); });
        bool wasOpen = false;

        while (running)
        {
            // A read returns within about 50 ms, so a cleared running flag ends the loop promptly.
            const auto bytes = port.read(50);
            stream.feed(bytes.data(), bytes.size());

            const auto open = port.isOpen();
            // When the port goes from open to closed, the stream is reset so bytes left over from
            // before an unplug are not joined to bytes from the card that returns.
            if (wasOpen && !open)
                stream.reset();
            wasOpen = open;
        }
    }

    void take(const MidiByteStream::Bytes& bytes)
    {
        // Milliseconds since the device was constructed.
        const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        std::vector<juce::MidiMessage> answers;
        {
            const std::lock_guard<std::mutex> guard(modelLock);
            char stamp[32];
            std::snprintf(stamp, sizeof(stamp), "%.1f", ms);
            received.emplace_back(stamp, hex(bytes.data(), bytes.size()));
            // Answers are gathered under the lock and sent after it is released. A failed send is
            // ignored.
            answers = model.receive(bytes.data(), static_cast<int>(bytes.size()));
        }
        for (const auto& answer : answers)
            sendMessage(answer);
    }

    void floodLoop(double seconds, std::vector<std::uint8_t> bytes)
    {
        // The flood ends when the time runs out, when stopFlood clears flooding, or when a write
        // fails, for example with no port or no room for about a second.
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (flooding && Clock::now() < until)
        {
            if (!port.write(bytes.data(), bytes.size()))
                break;
            // Counts only bytes the port accepted.
            flooded += bytes.size();
        }
    }

    void stopFlood()
    {
        flooding = false;
        if (flooder.joinable())
            flooder.join();
    }

    GadgetMidiPort port;
    const Clock::time_point started = Clock::now();
    std::mutex modelLock;
    Q5Model model;
    std::vector<std::pair<std::string, std::string>> received;
    std::atomic<bool> running{true}, flooding{false};
    std::atomic<std::size_t> flooded{0};
    std::thread reader, flooder;
};

int listenOn(const std::string& path)
{
    const auto server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit sun_path with room left for its terminating zero, which the zeroed address
    // supplies.
    if (server < 0 || path.size() >= sizeof(address.sun_path))
        return -1;
    path.copy(address.sun_path, path.size());
    ::unlink(path.c_str());
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0 || ::listen(server, 4) < 0)
        return -1;
    return server;
}

// Serves every client that connects, a line at a time, until one says "quit".
void serve(int server, Device& device)
{
    struct Client
    {
        int fd;
        std::string buffer;
    };
    std::vector<Client> clients;

    for (;;)
    {
        // Rebuilt each round: slot 0 is the listener, and slot i is clients[i - 1].
        std::vector<pollfd> watched{{server, POLLIN, 0}};
        for (const auto& client : clients)
            watched.push_back({client.fd, POLLIN, 0});
        // A failed poll, such as one interrupted by a signal, just retries.
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;

        if (watched[0].revents & POLLIN)
        {
            // A new client is appended after watched was built, so it is polled from the next
            // round and earlier indices stay valid.
            const auto fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                clients.push_back({fd, {}});
        }

        for (std::size_t i = 1; i < watched.size(); ++i)
        {
            if (watched[i].revents == 0)
                continue;

            auto& client = clients[i - 1];
            char chunk[512];
            const auto got = ::read(client.fd, chunk, sizeof(chunk));
            // End of stream or an error closes the client. It is marked -1 and removed after the
            // loop.
            if (got <= 0)
            {
                ::close(client.fd);
                client.fd = -1;
                continue;
            }
            client.buffer.append(chunk, static_cast<std::size_t>(got));

            // Handles every complete line. A partial line stays buffered until more data arrives.
            for (auto end = client.buffer.find('\n'); end != std::string::npos;
                 end = client.buffer.find('\n'))
            {
                const auto line = client.buffer.substr(0, end);
                client.buffer.erase(0, end + 1);
                // "quit" closes every client and returns. main then closes the listener and
                // removes the socket file.
                if (line == "quit")
                {
                    for (const auto& other : clients)
                        if (other.fd >= 0)
                            ::close(other.fd);
                    return;
                }
                const auto reply = device.command(line);
                // After a short or failed write, the client's remaining lines wait in its buffer
                // until it next becomes readable.
                if (::write(client.fd, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
                    break;
            }
        }

        // Closed clients are removed only here, after the index loop, so slots and clients stay
        // aligned throughout it.
        clients.erase(
            std::remove_if(clients.begin(), clients.end(), [](const Client& c) { return c.fd < 0; }),
            clients.end());
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s CARD_ID SOCKET_PATH\n", argv[0]);
        return 2;
    }

    // The socket is set up before the device, so a bad path exits before any reader thread starts.
    const auto server = listenOn(argv[2]);
    if (server < 0)
    {
        std::perror("control socket");
        return 1;
    }

    Device device(argv[1]);
    device.start();

    serve(server, device);

    ::close(server);
    ::unlink(argv[2]);
    return 0;
}
