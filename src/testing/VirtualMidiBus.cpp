/*
 * Runs an in-memory MIDI service in which devices plug into a shared list and the panel lists them
 * and opens Input and Output ports on them. An output port hands the panel's messages straight to
 * the device on the caller's thread. A device's send goes into DeliveryThread's queue, and that
 * thread calls deliver, which passes each message to the started inputs opened on that device.
 * stateLock guards the device and port lists, and callbackLock is held across each delivery and
 * taken by an input's destructor, so closing an input waits for a callback in progress.
 */
#include "testing/VirtualMidiBus.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

// Both identifiers of one device share a number: the first device gets virtual-in-1 and
// virtual-out-1, and the next gets 2.
std::atomic<int> VirtualMidiDevice::nextIdentifier{1};

// inputIdentifier is declared before outputIdentifier, so load() runs before the post-increment
// and both get the same number.
VirtualMidiDevice::VirtualMidiDevice(juce::String deviceName, bool hasInputPort, bool hasOutputPort)
    : name(std::move(deviceName)), inputIdentifier("virtual-in-" + juce::String(nextIdentifier.load())),
      outputIdentifier("virtual-out-" + juce::String(nextIdentifier++)), inputPort(hasInputPort),
      outputPort(hasOutputPort)
{
}

juce::String VirtualMidiDevice::getName() const
{
    const juce::ScopedLock sl(lock);
    return name;
}

void VirtualMidiDevice::setName(const juce::String& newName)
{
    const juce::ScopedLock sl(lock);
    name = newName;
}

void VirtualMidiDevice::send(const juce::MidiMessage& message)
{
    // Copied under the device lock, which plug, unplug and the bus's destructor take to change it;
    // while the device is off a bus it is null and the message is dropped.
    VirtualMidiBus* target = nullptr;
    {
        const juce::ScopedLock sl(lock);
        target = bus;
    }

    if (target != nullptr)
        target->enqueue(this, message);
}

std::vector<juce::MidiMessage> VirtualMidiDevice::getReceived() const
{
    const juce::ScopedLock sl(lock);
    return received;
}

void VirtualMidiDevice::clearReceived()
{
    const juce::ScopedLock sl(lock);
    received.clear();
}

void VirtualMidiDevice::receiveFromPanel(const juce::MidiMessage& message)
{
    {
        // Recorded before the handler runs, and the handler is called without the device lock
        // held, so it may send answers.
        const juce::ScopedLock sl(lock);
        received.push_back(message);
    }
    handleMessageFromPanel(message);
}

//==============================================================================
class VirtualMidiBus::Input final : public MidiInputPort
{
public:
    // name and identifier are copied when the port opens, so a later rename does not reach this
    // port.
    Input(VirtualMidiBus& b, std::shared_ptr<VirtualMidiDevice> d, juce::MidiInputCallback* cb)
        : bus(b), device(std::move(d)), callback(cb), name(device->getName()),
          identifier(device->getInputIdentifier())
    {
    }

    // Takes callbackLock before stateLock, the same order deliver uses, and blocks while deliver
    // is calling callbacks, so callback is not used once the port is gone.
    ~Input() override
    {
        // Like the system's ports: closing waits for a callback in progress.
        const juce::ScopedLock cl(bus.callbackLock);
        const juce::ScopedLock sl(bus.stateLock);
        bus.inputs.erase(std::remove(bus.inputs.begin(), bus.inputs.end(), this), bus.inputs.end());
    }

    // deliver passes messages only to inputs whose started flag is set, so an opened input stays
    // silent until start.
    void start() override { started = true; }
    // Only a flag, as with the system's ports: a callback in progress goes on.
    void stop() override { started = false; }
    juce::String getName() const override { return name; }
    juce::String getIdentifier() const override { return identifier; }

    VirtualMidiBus& bus;
    const std::shared_ptr<VirtualMidiDevice> device;
    juce::MidiInputCallback* const callback;
    const juce::String name, identifier;
    std::atomic<bool> started{false};
};

class VirtualMidiBus::Output final : public MidiOutputPort
{
public:
    Output(VirtualMidiBus& b, std::shared_ptr<VirtualMidiDevice> d)
        : bus(b), device(std::move(d)), name(device->getName()), identifier(device->getOutputIdentifier())
    {
    }

    ~Output() override
    {
        // Only stateLock is taken, because deliver never touches outputs and there is no callback
        // to wait for.
        const juce::ScopedLock sl(bus.stateLock);
        bus.outputs.erase(std::remove(bus.outputs.begin(), bus.outputs.end(), this), bus.outputs.end());
    }

    void sendMessageNow(const juce::MidiMessage& message) override
    {
        // Synchronous, on the caller's thread; a device unplugged after the port opened gets
        // nothing.
        if (bus.isPlugged(*device))
            device->receiveFromPanel(message);
    }

    void sendBlockOfMessagesNow(const juce::MidiBuffer& buffer) override
    {
        // Timestamps are ignored: every message goes at once, in the buffer's order.
        for (const auto metadata : buffer)
            sendMessageNow(metadata.getMessage());
    }

    juce::String getName() const override { return name; }
    juce::String getIdentifier() const override { return identifier; }

    VirtualMidiBus& bus;
    const std::shared_ptr<VirtualMidiDevice> device;
    const juce::String name, identifier;
};

//==============================================================================
// The bus's MIDI thread: what devices send is delivered here, in order.
class VirtualMidiBus::DeliveryThread final : public juce::Thread
{
public:
    explicit DeliveryThread(VirtualMidiBus& b) : juce::Thread("Virtual MIDI Input"), bus(b) { startThread(); }

    ~DeliveryThread() override
    {
        signalThreadShouldExit();
        {
            // The notify happens under the mutex, so run cannot check its predicate and then miss
            // the wake before it waits.
            const std::lock_guard<std::mutex> guard(mutex);
            wake.notify_all();
        }
        // -1 waits with no timeout. Messages still queued are dropped, because run returns as soon
        // as exit is signalled.
        stopThread(-1);
    }

    void push(VirtualMidiDevice* from, const juce::MidiMessage& message)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        // One queue for all devices, so messages are delivered in the order their sends reached
        // the bus.
        pending.emplace_back(from, message);
        wake.notify_all();
    }

    void waitUntilIdle()
    {
        std::unique_lock<std::mutex> guard(mutex);
        // busy covers a message already popped from pending but still being delivered; pending
        // alone would report idle too early.
        idle.wait(guard, [this] { return pending.empty() && !busy; });
    }

    void run() override
    {
        for (;;)
        {
            std::pair<VirtualMidiDevice*, juce::MidiMessage> next;
            {
                std::unique_lock<std::mutex> guard(mutex);
                // Cleared at the top of each pass, after the previous delivery has returned.
                busy = false;
                idle.notify_all();
                wake.wait(guard, [this] { return threadShouldExit() || !pending.empty(); });
                if (threadShouldExit())
                    return;
                next = std::move(pending.front());
                pending.pop_front();
                busy = true;
            }
            // Called without the mutex, so a callback that leads to another send can push without
            // blocking.
            bus.deliver(next.first, next.second);
        }
    }

private:
    VirtualMidiBus& bus;
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::pair<VirtualMidiDevice*, juce::MidiMessage>> pending;
    bool busy = false;
};

//==============================================================================
VirtualMidiBus::VirtualMidiBus() : deliveryThread(std::make_unique<DeliveryThread>(*this)) {}

VirtualMidiBus::~VirtualMidiBus()
{
    // The thread is joined first, so no delivery runs while devices are detached. Then each
    // device's bus pointer is cleared, so sends from a device that outlives the bus are dropped.
    deliveryThread.reset();

    const juce::ScopedLock sl(stateLock);
    for (auto& device : devices)
    {
        const juce::ScopedLock dl(device->lock);
        device->bus = nullptr;
    }
    // Ports still open here would outlive their bus.
    jassert(inputs.empty() && outputs.empty());
}

bool VirtualMidiBus::plug(std::shared_ptr<VirtualMidiDevice> device)
{
    {
        const juce::ScopedLock sl(stateLock);
        // Compared by shared_ptr, so the same object plugged twice is refused.
        if (std::find(devices.begin(), devices.end(), device) != devices.end())
            return false;
        {
            const juce::ScopedLock dl(device->lock);
            device->bus = this;
        }
        devices.push_back(std::move(device));
    }
    // Announced after stateLock is released, since announceChange takes it again to copy the
    // callback.
    announceChange();
    return true;
}

bool VirtualMidiBus::unplug(const std::shared_ptr<VirtualMidiDevice>& device)
{
    {
        const juce::ScopedLock sl(stateLock);
        const auto at = std::find(devices.begin(), devices.end(), device);
        if (at == devices.end())
            return false;
        // Messages this device already queued stay in DeliveryThread, but deliver drops them
        // because the device is no longer in devices.
        devices.erase(at);
        const juce::ScopedLock dl(device->lock);
        device->bus = nullptr;
    }
    announceChange();
    return true;
}

void VirtualMidiBus::setChangeCallback(std::function<void()> callback)
{
    const juce::ScopedLock sl(stateLock);
    changed = std::move(callback);
}

void VirtualMidiBus::announceChange()
{
    // Plugging happens on any thread; the announcement reaches the message
    // thread through its queue, as the sequencer's does through the loop.
    std::function<void()> callback;
    {
        const juce::ScopedLock sl(stateLock);
        // Copied under the lock and posted as a copy. The post happens on every plug and unplug
        // whenever a callback is set, whether or not announcesChanges reports true.
        callback = changed;
    }
    if (callback)
        juce::MessageManager::callAsync(std::move(callback));
}

bool VirtualMidiBus::isPlugged(const VirtualMidiDevice& device) const
{
    const juce::ScopedLock sl(stateLock);
    return std::any_of(devices.begin(), devices.end(), [&](const auto& d) { return d.get() == &device; });
}

void VirtualMidiBus::waitUntilDelivered()
{
    deliveryThread->waitUntilIdle();
}

int VirtualMidiBus::getNumOpenInputs() const
{
    const juce::ScopedLock sl(stateLock);
    return static_cast<int>(inputs.size());
}

int VirtualMidiBus::getNumOpenOutputs() const
{
    const juce::ScopedLock sl(stateLock);
    return static_cast<int>(outputs.size());
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiBus::getInputDevices()
{
    // Counted before the lock, once per call, even when no device is listed.
    ++listings;
    juce::Array<juce::MidiDeviceInfo> list;
    const juce::ScopedLock sl(stateLock);
    // In plug order, under each device's current name.
    for (const auto& device : devices)
        if (device->hasInput())
            list.add({device->getName(), device->getInputIdentifier()});
    return list;
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiBus::getOutputDevices()
{
    ++listings;
    juce::Array<juce::MidiDeviceInfo> list;
    const juce::ScopedLock sl(stateLock);
    for (const auto& device : devices)
        if (device->hasOutput())
            list.add({device->getName(), device->getOutputIdentifier()});
    return list;
}

std::unique_ptr<MidiInputPort> VirtualMidiBus::openInput(const juce::String& identifier,
                                                         juce::MidiInputCallback* callback)
{
    const juce::ScopedLock sl(stateLock);
    for (const auto& device : devices)
    {
        // Only plugged devices can be opened; an unknown or unplugged identifier gives nullptr.
        if (device->hasInput() && device->getInputIdentifier() == identifier)
        {
            if (device->failInputOpens)
                return nullptr;
            // The Input constructor reads the device's name under the device lock while stateLock
            // is held, the same order plug and unplug use. The new port starts out stopped.
            auto input = std::make_unique<Input>(*this, device, callback);
            inputs.push_back(input.get());
            return input;
        }
    }
    return nullptr;
}

std::unique_ptr<MidiOutputPort> VirtualMidiBus::openOutput(const juce::String& identifier)
{
    const juce::ScopedLock sl(stateLock);
    for (const auto& device : devices)
    {
        if (device->hasOutput() && device->getOutputIdentifier() == identifier)
        {
            if (device->failOutputOpens)
                return nullptr;
            auto output = std::make_unique<Output>(*this, device);
            outputs.push_back(output.get());
            // Counted only after a successful open.
            ++device->outputOpens;
            return output;
        }
    }
    return nullptr;
}

void VirtualMidiBus::enqueue(VirtualMidiDevice* from, const juce::MidiMessage& message)
{
    deliveryThread->push(from, message);
}

void VirtualMidiBus::deliver(VirtualMidiDevice* from, const juce::MidiMessage& message)
{
    // Held for the whole delivery and taken before stateLock, as in Input's destructor.
    const juce::ScopedLock cl(callbackLock);

    std::vector<Input*> targets;
    {
        const juce::ScopedLock sl(stateLock);
        // The sender is checked against devices at delivery time, so a message queued before an
        // unplug is dropped.
        const bool plugged =
            std::any_of(devices.begin(), devices.end(), [from](const auto& d) { return d.get() == from; });
        for (auto* input : inputs)
            if (plugged && input->device.get() == from && input->started)
                targets.push_back(input);
    }

    // Still under the callback lock: a port being closed waits for this.
    for (auto* input : targets)
        input->callback->handleIncomingMidiMessage(nullptr, message);
}
