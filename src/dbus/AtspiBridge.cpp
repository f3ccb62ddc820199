#include "dbus/AtspiBridge.h"

#include "dbus/AtspiEvents.h"
#include "dbus/AtspiInterfaces.h"

#include <cstdlib>

namespace q5::dbus
{
namespace
{
constexpr const char* registryName = "org.a11y.atspi.Registry";
} // namespace

AtspiBridge::AtspiBridge(juce::String applicationNameToUse)
    : appName(std::move(applicationNameToUse)), desktopName(registryName), desktopPath(atspi::rootPath)
{
    lookUpBus();
}

AtspiBridge::~AtspiBridge()
{
    disconnect();
    addressQuery.reset();
    session.reset();
}

void AtspiBridge::lookUpBus()
{
    // An address given to the session wins, as for every AT-SPI program.
    if (const auto* given = std::getenv("AT_SPI_BUS_ADDRESS"); given != nullptr && *given != '\0')
    {
        connect(given);
        return;
    }

    session = BusConnection::openSession();
    if (session == nullptr)
        return;

    // Only a bus that is already there: asking must not start one, so that
    // a desktop without assistive technology pays nothing for it.
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(session->get(), &call, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                       "GetAddress") < 0)
    {
        session.reset();
        return;
    }
    sd_bus_message_set_auto_start(call, 0);

    struct Answer
    {
        static int received(sd_bus_message* reply, void* self, sd_bus_error*)
        {
            const char* address = nullptr;
            juce::String found;
            if (!sd_bus_message_is_method_error(reply, nullptr) &&
                sd_bus_message_read(reply, "s", &address) >= 0 && address != nullptr)
                found = address;

            // The session connection is done with; it goes from the message
            // loop, not from inside its own dispatch.
            juce::MessageManager::callAsync(
                [weak = juce::WeakReference<AtspiBridge>(static_cast<AtspiBridge*>(self)), found]
                {
                    if (auto* bridge = weak.get())
                    {
                        bridge->addressQuery.reset();
                        bridge->session.reset();
                        if (found.isNotEmpty())
                            bridge->connect(found);
                    }
                });
            return 0;
        }
    };

    sd_bus_slot* slot = nullptr;
    const auto r = sd_bus_call_async(session->get(), &slot, call, Answer::received, this, 0);
    sd_bus_message_unref(call);
    if (r < 0)
    {
        session.reset();
        return;
    }
    addressQuery = Slot{slot};
    session->sent();
}

void AtspiBridge::connect(const juce::String& address)
{
    a11y = BusConnection::openAddress(address);
    if (a11y == nullptr)
        return;
    a11y->onDisconnected = [this] { disconnect(); };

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
                                             if (owned && !embedPending)
                                                 embed();
                                         });
    embed();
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
                    if (sd_bus_message_is_method_error(answer, nullptr) ||
                        sd_bus_message_read(answer, "(so)", &name, &path) < 0)
                        return 0;
                    desktopName = name;
                    desktopPath = path;
                    embedded = true;
                    if (events == nullptr)
                        events = std::make_unique<AtspiEvents>(*this);
                    if (onEmbedded)
                        juce::MessageManager::callAsync(
                            [weak = juce::WeakReference<AtspiBridge>(this)]
                            {
                                if (auto* bridge = weak.get(); bridge != nullptr && bridge->onEmbedded)
                                    bridge->onEmbedded();
                            });
                    return 0;
                },
                "(so)", uniqueName(), atspi::rootPath);
            return 0;
        },
        "");
}

void AtspiBridge::disconnect()
{
    embedded = false;
    embedPending = false;
    events.reset();
    embedCall.reset();
    registryQuery.reset();
    registryWatch.reset();
    objects.clear();
    // Called from the connection's own disconnect handler too, which allows this.
    a11y.reset();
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
