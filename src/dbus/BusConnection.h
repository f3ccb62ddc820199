#pragma once

#include <juce_events/juce_events.h>

#include <systemd/sd-bus.h>

#include <functional>
#include <memory>

namespace q5::dbus
{
struct SlotRelease
{
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};

// An exported object, a signal match or a pending call; dropping it undoes
// the export, removes the match or cancels the call.
using Slot = std::unique_ptr<sd_bus_slot, SlotRelease>;

struct MessageRelease
{
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageRelease>;

// Answers a method call with a reply that fill appends to (fill returns
// negative on failure, as sd-bus calls do). Returns what a method handler
// returns.
template <typename Fill> int sendReply(sd_bus_message* call, Fill&& fill)
{
    sd_bus_message* raw = nullptr;
    auto r = sd_bus_message_new_method_return(call, &raw);
    if (r < 0)
        return r;
    Message message{raw};
    r = fill(message.get());
    if (r < 0)
        return r;
    return sd_bus_send(nullptr, message.get(), nullptr);
}

// Gets a signal, a method reply or an error reply. Returns what sd-bus
// expects of a handler: negative for a failure, otherwise 0.
using MessageHandler = std::function<int(sd_bus_message* message)>;

// A D-Bus connection served by the framework's message loop: the socket is
// watched with the loop's own descriptor callbacks, and a one-shot timer runs
// only while sd-bus has a deadline pending (a call awaiting its reply, the
// authentication). No thread of its own; everything happens on the message
// thread, handlers included.
//
// Handlers run inside the connection's processing and must not destroy it;
// work that might should be posted to the message loop.
class BusConnection : private juce::Timer
{
public:
    // The user's session bus; nullptr when there is none.
    static std::unique_ptr<BusConnection> openSession();
    // A bus by its address (e.g. "unix:path=/run/..."); nullptr on failure.
    static std::unique_ptr<BusConnection> openAddress(const juce::String& address);

    ~BusConnection() override;

    sd_bus* get() const { return bus; }
    bool isConnected() const { return bus != nullptr; }

    // Called, once, when the bus goes away or fails; the connection is closed
    // by then. It may destroy this object.
    std::function<void()> onDisconnected;

    // Exports an object's interface, served from the vtable with userData.
    Slot addObject(const char* path, const char* interface, const sd_bus_vtable* vtable, void* userData);

    // Subscribes to the signals a match rule selects (see the
    // D-Bus match rule syntax), without waiting for the bus to confirm.
    Slot matchSignals(const juce::String& rule, MessageHandler handler);

    // Follows who owns a well-known bus name: onChange(true) when a program
    // takes it, (false) when its owner lets it go or ends. Only changes: ask
    // GetNameOwner for the present owner.
    Slot watchNameOwner(const juce::String& name, std::function<void(bool owned)> onChange);

    // Sends a method call; onReply gets the reply or the error reply (see
    // sd_bus_message_is_method_error). Returns nullptr if it could not be sent.
    template <typename... Args>
    Slot callMethod(const char* destination, const char* path, const char* interface, const char* member,
                    MessageHandler onReply, const char* types, Args... args)
    {
        if (bus == nullptr)
            return {};
        auto* handler = new MessageHandler(std::move(onReply));
        sd_bus_slot* slot = nullptr;
        const auto r = sd_bus_call_method_async(bus, &slot, destination, path, interface, member, dispatch,
                                                handler, types, args...);
        return adopt(r, slot, handler);
    }

    // As callMethod, but only to a program that owns the destination already:
    // the bus does not start one to answer it.
    template <typename... Args>
    Slot callMethodIfRunning(const char* destination, const char* path, const char* interface,
                             const char* member, MessageHandler onReply, const char* types, Args... args)
    {
        if (bus == nullptr)
            return {};
        sd_bus_message* raw = nullptr;
        if (sd_bus_message_new_method_call(bus, &raw, destination, path, interface, member) < 0)
            return {};
        Message call{raw};
        if (sd_bus_message_set_auto_start(call.get(), 0) < 0 ||
            sd_bus_message_append(call.get(), types, args...) < 0)
            return {};
        auto* handler = new MessageHandler(std::move(onReply));
        sd_bus_slot* slot = nullptr;
        const auto r = sd_bus_call_async(bus, &slot, call.get(), dispatch, handler, 0);
        return adopt(r, slot, handler);
    }

    // Emits a signal from an object of ours.
    template <typename... Args>
    bool emitSignal(const char* path, const char* interface, const char* member, const char* types,
                    Args... args)
    {
        if (bus == nullptr)
            return false;
        const auto r = sd_bus_emit_signal(bus, path, interface, member, types, args...);
        sent();
        return r >= 0;
    }

    // After sending anything through get() directly: writes what is queued
    // when the socket takes it, and keeps the deadline timer in step.
    void sent();

private:
    explicit BusConnection(sd_bus* openedBus);

    static int dispatch(sd_bus_message* message, void* userData, sd_bus_error* error);
    static void release(void* userData);
    Slot adopt(int result, sd_bus_slot* slot, MessageHandler* handler);

    void process();
    void rearm();
    void lose();
    void timerCallback() override;

    sd_bus* bus = nullptr;
    int fd = -1;
    short watchedEvents = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(BusConnection)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BusConnection)
};
} // namespace q5::dbus
