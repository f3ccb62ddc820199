/*
 * Implements InstanceSocket over a Unix seqpacket socket in the abstract namespace. claim first
 * tries to bind the name; if that works it listens, and accept, run from the event loop, wraps
 * each same-user connection in a Client. If the name is taken, claim connects, checks the peer's
 * uid, sends the request packet and waits for the one-byte acknowledgement. Each Client reads one
 * packet, passes the decoded request to onRequest, acknowledges it, then has the owner remove it
 * asynchronously. Sockets are nonblocking, so every wait goes through poll with a timeout.
 */
#include "shell/InstanceSocket_linux.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// One packet each way: the request's two texts, NUL between them; then one
// byte back once the panel has shown itself.
constexpr char acknowledgement = 'y';
// The largest packet read; recv cuts a longer seqpacket message to this size.
constexpr size_t maxRequestBytes = 4096;

struct Address
{
    sockaddr_un address{};
    socklen_t length = 0;
};

Address abstractAddress()
{
    Address a;
    a.address.sun_family = AF_UNIX;
    const auto name = InstanceSocket::addressName();
    // One byte of the path goes to the leading NUL, so a longer name is cut, not rejected.
    const auto bytes = juce::jmin(name.getNumBytesAsUTF8(), sizeof(a.address.sun_path) - 1);
    // A leading NUL puts it in the abstract namespace: no file to go stale.
    memcpy(a.address.sun_path + 1, name.toRawUTF8(), bytes);
    // Abstract names are not NUL-terminated, so the length covers only the NUL and the name bytes:
    // a 20-byte name gives offsetof plus 21.
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + bytes);
    return a;
}

bool peerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    // True only when the peer's credentials can be read and their uid matches this process's
    // effective uid.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

int newSocket()
{
    // Nonblocking, so connect and recv return at once and waitFor supplies the timeouts.
    return socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;)
    {
        const auto r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        // False on timeout, on error, or when poll reports only other events, such as a hangup.
        return r > 0 && (p.revents & events) != 0;
    }
}
} // namespace

// A later start's connection, read when its packet arrives.
class InstanceSocket::Client
{
public:
    Client(InstanceSocket& owner, int socketFd) : owner(owner), fd(socketFd)
    {
        juce::LinuxEventLoop::registerFdCallback(
            fd, [this](int) { read(); }, POLLIN);
    }

    ~Client()
    {
        juce::LinuxEventLoop::unregisterFdCallback(fd);
        close(fd);
    }

private:
    void read()
    {
        char buffer[maxRequestBytes];
        const auto got = recv(fd, buffer, sizeof(buffer), 0);
        // A wake-up with nothing to read: stay registered and wait for the packet.
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;

        if (got > 0)
        {
            const juce::String startupId =
                juce::String::fromUTF8(buffer, static_cast<int>(strnlen(buffer, got)));
            // The bytes used by the id plus its NUL, where the token starts. A 5-byte id in a
            // 12-byte packet gives 6, leaving a 6-byte token; a packet with no NUL gives got + 1,
            // so there is no token.
            const auto rest = static_cast<size_t>(startupId.getNumBytesAsUTF8()) + 1;
            SingleInstance::Request request{startupId, {}};
            if (rest < static_cast<size_t>(got))
                request.activationToken = juce::String::fromUTF8(buffer + rest, static_cast<int>(got - rest));

            if (owner.onRequest)
                owner.onRequest(request);
            // Sent only after the callback has returned. MSG_NOSIGNAL stops a peer that has
            // already gone from raising SIGPIPE.
            send(fd, &acknowledgement, 1, MSG_NOSIGNAL);
        }

        // Done with, or gone: let go of it once this callback has returned.
        juce::MessageManager::callAsync(
            [weak = juce::WeakReference<InstanceSocket::Client>(this), ownerPtr = &owner]
            {
                if (auto* client = weak.get())
                    ownerPtr->finished(client);
            });
        // No further reads arrive before the queued removal runs; the fd stays open until then.
        juce::LinuxEventLoop::unregisterFdCallback(fd);
    }

    InstanceSocket& owner;
    const int fd;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Client)
};

InstanceSocket::InstanceSocket(std::function<void(const SingleInstance::Request&)> callback)
    : onRequest(std::move(callback))
{
}

InstanceSocket::~InstanceSocket()
{
    // The clients go first, each unregistering and closing its own fd.
    clients.clear();
    if (listener >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback(listener);
        close(listener);
    }
}

juce::String InstanceSocket::addressName()
{
    // One per X server, whatever screen of it: ":1" and ":1.0" are one.
    auto display = juce::SystemStats::getEnvironmentVariable("DISPLAY", {});
    // ":1.0" becomes ":1". The search for '.' starts at the last colon, so dots in a host name
    // before it are kept.
    if (const auto colon = display.lastIndexOfChar(':'); colon >= 0)
        if (const auto dot = display.indexOfChar(colon, '.'); dot > colon)
            display = display.substring(0, dot);

    // For example, id/1000/:1 for user 1000 on display :1; with DISPLAY unset, the last part is
    // empty.
    return juce::String(SingleInstance::applicationId) + "/" +
           juce::String(static_cast<juce::int64>(geteuid())) + "/" + display;
}

InstanceSocket::Claim InstanceSocket::claim(const SingleInstance::Request& request, int timeoutMs)
{
    const auto address = abstractAddress();

    // A panel that ends between the two steps leaves the name free again.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const int fd = newSocket();
        if (fd < 0)
            return Claim::failed;

        if (bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0)
        {
            if (listen(fd, 8) != 0)
            {
                close(fd);
                return Claim::failed;
            }
            listener = fd;
            juce::LinuxEventLoop::registerFdCallback(
                listener, [this](int) { accept(); }, POLLIN);
            return Claim::owned;
        }
        const auto bindError = errno;
        close(fd);
        // Any bind error other than the name being taken leaves no one to hand over to.
        if (bindError != EADDRINUSE)
            return Claim::failed;

        const int client = newSocket();
        if (client < 0)
            return Claim::failed;
        const auto connected =
            connect(client, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0 ||
            (errno == EINPROGRESS && waitFor(client, POLLOUT, timeoutMs));
        if (!connected)
        {
            close(client);
            // Nobody answers, perhaps because the holder has just ended, so the bind is tried
            // again.
            continue;
        }
        // Another user's program on the name is no panel of ours.
        if (!peerIsThisUser(client))
        {
            close(client);
            return Claim::failed;
        }

        juce::MemoryBlock packet;
        packet.append(request.startupId.toRawUTF8(), request.startupId.getNumBytesAsUTF8());
        // The NUL that Client::read splits the two texts on.
        packet.append("", 1);
        packet.append(request.activationToken.toRawUTF8(), request.activationToken.getNumBytesAsUTF8());

        char answer = 0;
        // Handed over only when the whole send succeeds and the acknowledgement byte comes back
        // within the timeout.
        const bool taken = send(client, packet.getData(), packet.getSize(), MSG_NOSIGNAL) >= 0 &&
                           waitFor(client, POLLIN, timeoutMs) && recv(client, &answer, 1, 0) == 1 &&
                           answer == acknowledgement;
        close(client);
        return taken ? Claim::handedOver : Claim::failed;
    }
    return Claim::failed;
}

void InstanceSocket::accept()
{
    // Takes every pending connection in one callback, until accept4 fails.
    for (;;)
    {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!peerIsThisUser(fd))
        {
            close(fd);
            continue;
        }
        clients.push_back(std::make_unique<Client>(*this, fd));
    }
}

void InstanceSocket::finished(Client* client)
{
    // Erasing destroys the client, which unregisters and closes its fd. A pointer that is no
    // longer held matches nothing.
    clients.erase(
        std::remove_if(clients.begin(), clients.end(), [client](const auto& c) { return c.get() == client; }),
        clients.end());
}
