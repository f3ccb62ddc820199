#pragma once

#include "dbus/AtspiListeners.h"
#include "dbus/AtspiObject.h"
#include "dbus/BusConnection.h"

#include <memory>
#include <vector>

namespace q5::dbus
{
class AtspiEvents;

// The program's windows for screen readers on the Linux desktop (AT-SPI 2).
//
// It runs only while someone listens. The desktop says so on the session
// bus: org.a11y.Status's IsEnabled (assistive technology is on, e.g. the
// desktop's accessibility setting or a tool such as a screen reader turned
// it on) and ScreenReaderEnabled. While either is true the bridge connects
// to the accessibility bus, serves the framework's accessibility handlers
// there as AT-SPI objects and embeds the application in the registry's
// desktop; when both are false again it lets all of that go. Desktops start
// the accessibility bus in every session, with or without a screen reader:
// until one is wanted, the bridge costs a session-bus socket that stays
// quiet.
//
// Events are sent only of the kinds some client registered for with the
// registry; with none registered, the bridge does not follow the controls
// at all.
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

    // ---- for the interfaces and events, all on the accessibility bus
    BusConnection& bus() { return *a11y; }
    atspi::ObjectPaths& paths() { return objectPaths; }
    const atspi::EventListeners& listeners() const { return eventListeners; }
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
    // The session side: whether anyone wants the bridge.
    void watchStatus();
    void readStatus();
    int statusChanged(sd_bus_message* signal);
    int readStatusProperties(sd_bus_message* message);
    void sessionLost();
    void forgetStatus();
    bool wanted() const;
    void follow();

    // The accessibility bus.
    void lookUpBus();
    void connect(const juce::String& addressToUse);
    void embed();
    void readListeners();
    void listenersChanged();
    void connectionLost();
    void disconnect();

    juce::String appName;
    juce::String givenAddress;

    std::unique_ptr<BusConnection> session;
    Slot launcherWatch;
    Slot statusWatch;
    Slot statusQuery;
    Slot addressQuery;
    // Whether a launcher answered for the accessibility bus, and what it said.
    bool statusKnown = false;
    bool accessibilityEnabled = false;
    bool screenReaderEnabled = false;

    std::unique_ptr<BusConnection> a11y;
    juce::String address;
    // A bus that failed before the application was embedded is not tried
    // again until the launcher or the status changes.
    juce::String failedAddress;
    std::vector<Slot> objects;
    Slot registryQuery;
    Slot embedCall;
    Slot registryWatch;
    Slot listenerQuery;
    Slot listenerAdded;
    Slot listenerRemoved;
    juce::String desktopName;
    juce::String desktopPath;
    bool embedded = false;
    bool embedPending = false;
    atspi::EventListeners eventListeners;
    atspi::ObjectPaths objectPaths;
    std::unique_ptr<AtspiEvents> events;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AtspiBridge)
};
} // namespace q5::dbus
