#include "dbus/AtspiBridge.h"

#include "dbus/AtspiEvents.h"
#include "dbus/AtspiInterfaces.h"

#include <cstdlib>

namespace q5::dbus
{
namespace
{
constexpr const char* launcherName = "org.a11y.Bus";
constexpr const char* launcherPath = "/org/a11y/bus";
constexpr const char* statusInterface = "org.a11y.Status";
constexpr const char* registryName = "org.a11y.atspi.Registry";
constexpr const char* registryPath = "/org/a11y/atspi/registry";
constexpr const char* registryInterface = "org.a11y.atspi.Registry";

bool failed(sd_bus_message* reply)
{
    return sd_bus_message_is_method_error(reply, nullptr) != 0;
}
} // namespace

AtspiBridge::AtspiBridge(juce::String applicationNameToUse)
    : appName(std::move(applicationNameToUse)), desktopName(registryName), desktopPath(atspi::rootPath)
{
    // An address given to the session names the bus, as for every AT-SPI
    // program; whether to use it is still the desktop's to say.
    if (const auto* given = std::getenv("AT_SPI_BUS_ADDRESS"); given != nullptr && *given != '\0')
        givenAddress = given;

    session = BusConnection::openSession();
    if (session == nullptr)
    {
        follow();
        return;
    }
    session->onDisconnected = [this] { sessionLost(); };
    watchStatus();
}

AtspiBridge::~AtspiBridge()
{
    disconnect();
    addressQuery.reset();
    statusQuery.reset();
    statusWatch.reset();
    launcherWatch.reset();
    session.reset();
}

// ---------------------------------------------------------------- the session bus

void AtspiBridge::watchStatus()
{
    // Both before the first question, so that no change falls between them.
    launcherWatch = session->watchNameOwner(launcherName,
                                            [this](bool owned)
                                            {
                                                if (owned)
                                                {
                                                    failedAddress.clear();
                                                    readStatus();
                                                    return;
                                                }
                                                forgetStatus();
                                                follow();
                                            });
    statusWatch = session->matchSignals(juce::String("type='signal',path='") + launcherPath +
                                            "',interface='org.freedesktop.DBus.Properties',"
                                            "member='PropertiesChanged',arg0='" +
                                            statusInterface + "'",
                                        [this](sd_bus_message* signal) { return statusChanged(signal); });
    readStatus();
}

void AtspiBridge::readStatus()
{
    // Only a launcher that runs already: asking must not start one.
    statusQuery = session->callMethodIfRunning(
        launcherName, launcherPath, "org.freedesktop.DBus.Properties", "GetAll",
        [this](sd_bus_message* reply)
        {
            if (failed(reply) || readStatusProperties(reply) < 0)
                forgetStatus();
            else
                statusKnown = true;
            follow();
            return 0;
        },
        "s", statusInterface);
    if (statusQuery == nullptr)
    {
        forgetStatus();
        follow();
    }
}

int AtspiBridge::readStatusProperties(sd_bus_message* message)
{
    // Taken only if the whole dictionary reads.
    auto enabled = accessibilityEnabled;
    auto screenReader = screenReaderEnabled;

    auto r = sd_bus_message_enter_container(message, 'a', "{sv}");
    if (r < 0)
        return r;
    while ((r = sd_bus_message_enter_container(message, 'e', "sv")) > 0)
    {
        const char* name = nullptr;
        if ((r = sd_bus_message_read(message, "s", &name)) < 0)
            return r;
        const juce::String property(name);
        auto* target = property == "IsEnabled"             ? &enabled
                       : property == "ScreenReaderEnabled" ? &screenReader
                                                           : nullptr;
        if (target == nullptr)
        {
            if ((r = sd_bus_message_skip(message, "v")) < 0)
                return r;
        }
        else
        {
            int value = 0;
            if ((r = sd_bus_message_read(message, "v", "b", &value)) < 0)
                return r;
            *target = value != 0;
        }
        if ((r = sd_bus_message_exit_container(message)) < 0)
            return r;
    }
    if (r < 0)
        return r;
    if ((r = sd_bus_message_exit_container(message)) < 0)
        return r;

    accessibilityEnabled = enabled;
    screenReaderEnabled = screenReader;
    return 0;
}

int AtspiBridge::statusChanged(sd_bus_message* signal)
{
    const char* interface = nullptr;
    auto r = sd_bus_message_read(signal, "s", &interface);
    if (r < 0)
        return r;
    if (juce::String(interface) != statusInterface)
        return 0;
    if ((r = readStatusProperties(signal)) < 0)
        return r;
    statusKnown = true;

    // A property said to have changed without its value is asked for.
    if ((r = sd_bus_message_enter_container(signal, 'a', "s")) < 0)
        return r;
    const char* invalidated = nullptr;
    if ((r = sd_bus_message_read(signal, "s", &invalidated)) < 0)
        return r;
    if (r > 0)
        readStatus();
    else
        follow();
    return 0;
}

void AtspiBridge::sessionLost()
{
    // From the session connection's own disconnect handler, which allows this.
    addressQuery.reset();
    statusQuery.reset();
    statusWatch.reset();
    launcherWatch.reset();
    session.reset();
    forgetStatus();
    follow();
}

void AtspiBridge::forgetStatus()
{
    statusKnown = false;
    accessibilityEnabled = false;
    screenReaderEnabled = false;
}

bool AtspiBridge::wanted() const
{
    // Where no launcher answers, only an address given to the session says
    // that someone wants the bridge.
    if (statusKnown)
        return accessibilityEnabled || screenReaderEnabled;
    return givenAddress.isNotEmpty();
}

void AtspiBridge::follow()
{
    if (!wanted())
    {
        addressQuery.reset();
        disconnect();
        failedAddress.clear();
        return;
    }
    if (a11y == nullptr && addressQuery == nullptr)
        lookUpBus();
}

// ---------------------------------------------------------------- the accessibility bus

void AtspiBridge::lookUpBus()
{
    if (givenAddress.isNotEmpty())
    {
        if (givenAddress != failedAddress)
            connect(givenAddress);
        return;
    }
    if (session == nullptr)
        return;

    addressQuery = session->callMethodIfRunning(
        launcherName, launcherPath, "org.a11y.Bus", "GetAddress",
        [this](sd_bus_message* reply)
        {
            addressQuery.reset();
            const char* found = nullptr;
            if (failed(reply) || sd_bus_message_read(reply, "s", &found) < 0)
                return 0;
            // The desktop may have changed its mind meanwhile.
            if (wanted() && a11y == nullptr && failedAddress != found)
                connect(found);
            return 0;
        },
        "");
}

void AtspiBridge::connect(const juce::String& addressToUse)
{
    address = addressToUse;
    a11y = BusConnection::openAddress(address);
    if (a11y == nullptr)
    {
        failedAddress = address;
        return;
    }
    a11y->onDisconnected = [this] { connectionLost(); };

    objects = exportAtspiInterfaces(*this);
    if (objects.empty())
    {
        disconnect();
        return;
    }

    // A registry that is restarted (or started late) has not got the
    // application; one that our own Embed started is answering it already.
    registryWatch = a11y->watchNameOwner(registryName,
                                         [this](bool owned)
                                         {
                                             if (!owned || embedPending)
                                                 return;
                                             embed();
                                             readListeners();
                                         });

    // Clients register the events they want with the registry, which
    // announces each change; subscribed before the list is asked for, so
    // that none falls between.
    const auto registrySignal = juce::String("type='signal',path='") + registryPath + "',interface='" +
                                registryInterface + "',member=";
    auto readRegistration = [this](sd_bus_message* signal, bool added)
    {
        const char *listener = nullptr, *kind = nullptr;
        if (const auto r = sd_bus_message_read(signal, "ss", &listener, &kind); r < 0)
            return r;
        if (added)
            eventListeners.add(listener, kind);
        else
            eventListeners.remove(listener, kind);
        listenersChanged();
        return 0;
    };
    listenerAdded =
        a11y->matchSignals(registrySignal + "'EventListenerRegistered'",
                           [readRegistration](sd_bus_message* m) { return readRegistration(m, true); });
    listenerRemoved =
        a11y->matchSignals(registrySignal + "'EventListenerDeregistered'",
                           [readRegistration](sd_bus_message* m) { return readRegistration(m, false); });
    embed();
    readListeners();
}

void AtspiBridge::embed()
{
    // The reference handed over names this connection, whose unique name is
    // known once the bus has greeted it: the first reply comes after that.
    // Embedding starts the registry if it is not running yet.
    embedPending = true;
    registryQuery = a11y->callMethod(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
        [this](sd_bus_message*)
        {
            embedCall = a11y->callMethod(
                registryName, atspi::rootPath, "org.a11y.atspi.Socket", "Embed",
                [this](sd_bus_message* answer)
                {
                    embedPending = false;
                    const char *name = nullptr, *path = nullptr;
                    if (failed(answer) || sd_bus_message_read(answer, "(so)", &name, &path) < 0)
                        return 0;
                    desktopName = name;
                    desktopPath = path;
                    embedded = true;
                    listenersChanged();
                    return 0;
                },
                "(so)", uniqueName(), atspi::rootPath);
            return 0;
        },
        "");
}

void AtspiBridge::readListeners()
{
    listenerQuery = a11y->callMethod(
        registryName, registryPath, registryInterface, "GetRegisteredEvents",
        [this](sd_bus_message* reply)
        {
            std::vector<atspi::EventListeners::Registration> registrations;
            auto read = [&]
            {
                auto r = sd_bus_message_enter_container(reply, 'a', "(ss)");
                if (r < 0)
                    return r;
                const char *listener = nullptr, *kind = nullptr;
                while ((r = sd_bus_message_read(reply, "(ss)", &listener, &kind)) > 0)
                    registrations.emplace_back(listener, kind);
                if (r < 0)
                    return r;
                return sd_bus_message_exit_container(reply);
            };
            // A registry that cannot tell gets every event, as before it told.
            if (failed(reply) || read() < 0)
                eventListeners.listenToEverything();
            else
                eventListeners.replace(registrations);
            listenersChanged();
            return 0;
        },
        "");
}

void AtspiBridge::listenersChanged()
{
    if (!embedded || eventListeners.empty())
    {
        events.reset();
        return;
    }
    if (events == nullptr)
        events = std::make_unique<AtspiEvents>(*this);
    else
        events->listenersChanged();
}

void AtspiBridge::connectionLost()
{
    // From the connection's own disconnect handler, which allows ending it.
    // The bus is looked up again: the launcher may have a new one. A bus
    // that never took the application is not tried again under the same
    // address, so a launcher that hands out a dead one is not asked round
    // and round.
    if (!embedded)
        failedAddress = address;
    disconnect();
    follow();
}

void AtspiBridge::disconnect()
{
    embedded = false;
    embedPending = false;
    events.reset();
    eventListeners = {};
    listenerQuery.reset();
    listenerAdded.reset();
    listenerRemoved.reset();
    embedCall.reset();
    registryQuery.reset();
    registryWatch.reset();
    objects.clear();
    a11y.reset();
    desktopName = registryName;
    desktopPath = atspi::rootPath;
    applicationId = 0;
}

const char* AtspiBridge::uniqueName() const
{
    const char* name = nullptr;
    if (a11y == nullptr || a11y->get() == nullptr || sd_bus_get_unique_name(a11y->get(), &name) < 0)
        return "";
    return name;
}

int AtspiBridge::appendReference(sd_bus_message* message, const juce::AccessibilityHandler* handler)
{
    return sd_bus_message_append(message, "(so)", uniqueName(), objectPaths.pathOf(handler).toRawUTF8());
}

int AtspiBridge::appendDesktopReference(sd_bus_message* message)
{
    return sd_bus_message_append(message, "(so)", desktopName.toRawUTF8(), desktopPath.toRawUTF8());
}

int AtspiBridge::appendNullReference(sd_bus_message* message)
{
    return sd_bus_message_append(message, "(so)", uniqueName(), atspi::nullPath);
}
} // namespace q5::dbus
