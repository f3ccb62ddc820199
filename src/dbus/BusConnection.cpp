#include "dbus/BusConnection.h"

#include <poll.h>
#include <time.h>

namespace q5::dbus
{
namespace
{
uint64_t monotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}
} // namespace

std::unique_ptr<BusConnection> BusConnection::openSession()
{
    // Without an address and a default socket there is nothing to connect to,
    // and sd-bus finds that out without waiting.
    sd_bus* opened = nullptr;
    if (sd_bus_open_user(&opened) < 0)
        return {};
    return std::unique_ptr<BusConnection>(new BusConnection(opened));
}

std::unique_ptr<BusConnection> BusConnection::openAddress(const juce::String& address)
{
    sd_bus* opened = nullptr;
    if (sd_bus_new(&opened) < 0)
        return {};
    if (sd_bus_set_address(opened, address.toRawUTF8()) < 0 || sd_bus_set_bus_client(opened, 1) < 0 ||
        sd_bus_start(opened) < 0)
    {
        sd_bus_unref(opened);
        return {};
    }
    return std::unique_ptr<BusConnection>(new BusConnection(opened));
}

BusConnection::BusConnection(sd_bus* openedBus) : bus(openedBus)
{
    // The socket connects without blocking; authentication and the bus's
    // greeting go on in the message loop like everything else.
    fd = sd_bus_get_fd(bus);
    if (fd < 0)
    {
        sd_bus_unref(bus);
        bus = nullptr;
        return;
    }
    rearm();
}

BusConnection::~BusConnection()
{
    stopTimer();
    if (watchedEvents != 0)
        juce::LinuxEventLoop::unregisterFdCallback(fd);
    if (bus != nullptr)
    {
        // Whatever is still queued (a last reply, a released name) goes out
        // if the socket takes it at once; nothing waits for it.
        sd_bus_close(bus);
        sd_bus_unref(bus);
    }
}

Slot BusConnection::addObject(const char* path, const char* interface, const sd_bus_vtable* vtable,
                              void* userData)
{
    sd_bus_slot* slot = nullptr;
    if (bus == nullptr || sd_bus_add_object_vtable(bus, &slot, path, interface, vtable, userData) < 0)
        return {};
    return Slot{slot};
}

Slot BusConnection::matchSignals(const juce::String& rule, MessageHandler handler)
{
    if (bus == nullptr)
        return {};
    auto* owned = new MessageHandler(std::move(handler));
    sd_bus_slot* slot = nullptr;
    // Asynchronous: the synchronous form would wait for the bus's answer.
    const auto r = sd_bus_add_match_async(bus, &slot, rule.toRawUTF8(), dispatch, nullptr, owned);
    return adopt(r, slot, owned);
}

Slot BusConnection::watchNameOwner(const juce::String& name, std::function<void(bool owned)> onChange)
{
    return matchSignals("type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                        "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
                            name + "'",
                        [onChange = std::move(onChange)](sd_bus_message* message)
                        {
                            const char *changed = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
                            const auto r =
                                sd_bus_message_read(message, "sss", &changed, &oldOwner, &newOwner);
                            if (r < 0)
                                return r;
                            onChange(newOwner != nullptr && *newOwner != '\0');
                            return 0;
                        });
}

Slot BusConnection::adopt(int result, sd_bus_slot* slot, MessageHandler* handler)
{
    if (result < 0 || slot == nullptr)
    {
        delete handler;
        return {};
    }
    sd_bus_slot_set_destroy_callback(slot, release);
    sent();
    return Slot{slot};
}

int BusConnection::dispatch(sd_bus_message* message, void* userData, sd_bus_error*)
{
    auto& handler = *static_cast<MessageHandler*>(userData);
    return handler ? handler(message) : 0;
}

void BusConnection::release(void* userData)
{
    delete static_cast<MessageHandler*>(userData);
}

void BusConnection::sent()
{
    if (bus != nullptr)
        rearm();
}

void BusConnection::process()
{
    if (bus == nullptr)
        return;

    for (;;)
    {
        const auto r = sd_bus_process(bus, nullptr);
        if (r < 0)
        {
            lose();
            return;
        }
        if (r == 0)
            break;
    }
    rearm();
}

void BusConnection::rearm()
{
    // Readable always; writable only while sd-bus has output the socket has
    // not taken yet, or the loop would wake for nothing.
    const auto events = sd_bus_get_events(bus);
    if (events < 0)
    {
        lose();
        return;
    }
    const short wanted = static_cast<short>(POLLIN | (events & POLLOUT));
    if (wanted != watchedEvents)
    {
        if (watchedEvents != 0)
            juce::LinuxEventLoop::unregisterFdCallback(fd);
        // The loop calls every descriptor that was ready when it woke, one
        // after another: a connection that an earlier callback ended is not
        // there to be called any more.
        juce::LinuxEventLoop::registerFdCallback(
            fd,
            [weak = juce::WeakReference<BusConnection>(this)](int)
            {
                if (auto* connection = weak.get())
                    connection->process();
            },
            wanted);
        watchedEvents = wanted;
    }

    uint64_t deadline = 0;
    if (sd_bus_get_timeout(bus, &deadline) < 0 || deadline == UINT64_MAX)
    {
        stopTimer();
        return;
    }
    const auto now = monotonicMicroseconds();
    const auto waitMs = deadline > now ? (deadline - now + 999) / 1000 : 0;
    startTimer(static_cast<int>(juce::jlimit<uint64_t>(1, 60 * 60 * 1000, waitMs)));
}

void BusConnection::timerCallback()
{
    stopTimer();
    process();
}

void BusConnection::lose()
{
    stopTimer();
    if (watchedEvents != 0)
        juce::LinuxEventLoop::unregisterFdCallback(fd);
    watchedEvents = 0;
    if (bus != nullptr)
    {
        sd_bus_close(bus);
        sd_bus_unref(bus);
        bus = nullptr;
    }

    // Last: the handler may delete this connection.
    if (auto handler = std::move(onDisconnected))
        handler();
}
} // namespace q5::dbus
