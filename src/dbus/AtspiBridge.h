#pragma once

#include "dbus/AtspiObject.h"
#include "dbus/BusConnection.h"

#include <memory>
#include <vector>

namespace q5::dbus
{
class AtspiEvents;

// The program's windows for screen readers on the Linux desktop (AT-SPI 2).
// Asks the session bus for the accessibility bus, connects to it, serves the
// framework's accessibility handlers there as AT-SPI objects and embeds the
// application in the registry's desktop. Without an accessibility bus it
// asks once and then does nothing at all.
//
// Everything runs on the message thread, in the message loop's descriptor
// callbacks; the bridge keeps no copy of the controls, it reads the
// handlers each time a client asks.
class AtspiBridge
{
public:
    explicit AtspiBridge(juce::String applicationName);
    ~AtspiBridge();

    // Whether the application is embedded in the registry's desktop.
    bool isEmbedded() const { return embedded; }
    // After each embedding, e.g. for tests.
    std::function<void()> onEmbedded;

    // ---- for the interfaces and events, all on the accessibility bus
    BusConnection& bus() { return *a11y; }
    atspi::ObjectPaths& paths() { return objectPaths; }
    const char* uniqueName() const;
    // Appends an object reference, (so), for the handler (nullptr: the root).
    int appendReference(sd_bus_message* message, const juce::AccessibilityHandler* handler);
    int appendDesktopReference(sd_bus_message* message);
    int appendNullReference(sd_bus_message* message);
    const juce::String& applicationName() const { return appName; }
    int32_t applicationId = 0;

    // The handler a path names, or nullptr for the root or something gone.
    juce::AccessibilityHandler* handlerAt(const char* path) { return objectPaths.find(path); }

private:
    void lookUpBus();
    void connect(const juce::String& address);
    void embed();
    void disconnect();

    juce::String appName;
    std::unique_ptr<BusConnection> session;
    Slot addressQuery;
    std::unique_ptr<BusConnection> a11y;
    std::vector<Slot> objects;
    Slot registryQuery;
    Slot embedCall;
    Slot registryWatch;
    juce::String desktopName;
    juce::String desktopPath;
    bool embedded = false;
    bool embedPending = false;
    atspi::ObjectPaths objectPaths;
    std::unique_ptr<AtspiEvents> events;

    JUCE_DECLARE_WEAK_REFERENCEABLE(AtspiBridge)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AtspiBridge)
};
} // namespace q5::dbus
