/*
 * Serves org.freedesktop.Application under the program's application id, and asks whichever
 * process already owns that id to activate. claim exports the vtable's methods on the path from
 * objectPathOf, then requests the name. Activate and Open calls read the platform data, reply,
 * then pass the data to onActivate. activateRunning is the caller's side of the same exchange: a
 * blocking Activate call from a second process.
 */
#include "dbus/ApplicationService.h"

#include <cerrno>

namespace q5::dbus
{
// Activate takes platform data only, Open takes URIs and then platform data, and ActivateAction
// takes a name, parameters and platform data. None of them returns a value.
const sd_bus_vtable ApplicationService::vtable[] = {
    SD_BUS_VTABLE_START(0), SD_BUS_METHOD("Activate", "a{sv}", "", activate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Open", "asa{sv}", "", open, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ActivateAction", "sava{sv}", "", activateAction, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

ApplicationService::ApplicationService(BusConnection& connection, const juce::String& applicationId)
    : bus(connection), name(applicationId), path(objectPathOf(applicationId))
{
}

ApplicationService::~ApplicationService() = default;

// Hyphens are not allowed in object paths, so they become underscores: "a.b-c" gives "/a/b_c".
juce::String ApplicationService::objectPathOf(const juce::String& applicationId)
{
    // The desktop entry's activation convention: dots become slashes.
    return "/" + applicationId.replaceCharacter('.', '/').replaceCharacter('-', '_');
}

ApplicationService::Claim ApplicationService::claim()
{
    if (!bus.isConnected())
        return Claim::failed;

    // Served before the name is ours, so a start that finds the name finds
    // the interface behind it.
    object = bus.addObject(path.toRawUTF8(), interfaceName, vtable, this);
    if (object == nullptr)
        return Claim::failed;

    // Neither queued for the name nor taking it over.
    const auto r = sd_bus_request_name(bus.get(), name.toRawUTF8(), 0);
    bus.sent();
    if (r >= 0)
        return Claim::owned;

    // Any non-negative result means the name is held. Without it, the interface is withdrawn
    // again. Only -EEXIST, the answer when another connection holds the name and no queueing was
    // asked for, counts as taken.
    object.reset();
    return r == -EEXIST ? Claim::taken : Claim::failed;
}

ApplicationService::Answer ApplicationService::activateRunning(BusConnection& connection,
                                                               const juce::String& applicationId,
                                                               const Activation& activation, int timeoutMs)
{
    if (!connection.isConnected())
        return Answer::failed;

    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(connection.get(), &raw, applicationId.toRawUTF8(),
                                       objectPathOf(applicationId).toRawUTF8(), interfaceName,
                                       "Activate") < 0)
        return Answer::failed;
    Message call{raw};

    // Auto-start is off, so the bus never launches an instance to take the call. With no owner,
    // the call fails at once with one of the two errors treated as gone below.
    auto r = sd_bus_message_set_auto_start(call.get(), 0);
    if (r >= 0)
        r = sd_bus_message_open_container(call.get(), 'a', "{sv}");
    // A key goes into the dictionary only when its value is non-empty, so an Activation with
    // neither value sends an empty a{sv}. The first failing step leaves r negative and skips the
    // rest.
    for (const auto& [key, value] : {std::pair{"desktop-startup-id", activation.startupId},
                                     std::pair{"activation-token", activation.activationToken}})
        if (r >= 0 && value.isNotEmpty())
            r = sd_bus_message_append(call.get(), "{sv}", key, "s", value.toRawUTF8());
    if (r >= 0)
        r = sd_bus_message_close_container(call.get());
    if (r < 0)
        return Answer::failed;

    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // Milliseconds become the microseconds sd_bus_call takes: 500 ms becomes 500000.
    r = sd_bus_call(connection.get(), call.get(), static_cast<uint64_t>(timeoutMs) * 1000u, &error, &reply);
    // The error's name is read before it is freed.
    const bool gone = sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
                      sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    connection.sent();

    if (r >= 0)
        return Answer::activated;
    return gone ? Answer::gone : Answer::failed;
}

// Keeps string values for the two known keys and skips everything else. A key sent twice keeps its
// last value, and malformed data returns a negative errno.
int ApplicationService::readPlatformData(sd_bus_message* call, Activation& activation)
{
    auto r = sd_bus_message_enter_container(call, 'a', "{sv}");
    if (r < 0)
        return r;

    while ((r = sd_bus_message_enter_container(call, 'e', "sv")) > 0)
    {
        const char* key = nullptr;
        if ((r = sd_bus_message_read(call, "s", &key)) < 0)
            return r;

        juce::String* wanted = nullptr;
        if (juce::String(key) == "desktop-startup-id")
            wanted = &activation.startupId;
        else if (juce::String(key) == "activation-token")
            wanted = &activation.activationToken;

        char type = 0;
        const char* contents = nullptr;
        if ((r = sd_bus_message_peek_type(call, &type, &contents)) < 0)
            return r;

        const char* value = nullptr;
        // contents is the variant's inner signature, so a known key carrying a non-string value is
        // skipped rather than failing the read.
        if (wanted != nullptr && contents != nullptr && juce::String(contents) == "s")
        {
            if ((r = sd_bus_message_read(call, "v", "s", &value)) < 0)
                return r;
            *wanted = juce::String::fromUTF8(value);
        }
        else if ((r = sd_bus_message_skip(call, "v")) < 0)
            return r;

        if ((r = sd_bus_message_exit_container(call)) < 0)
            return r;
    }
    if (r < 0)
        return r;
    return sd_bus_message_exit_container(call);
}

int ApplicationService::answer(sd_bus_message* call)
{
    Activation activation;
    if (const auto r = readPlatformData(call, activation); r < 0)
        return r;

    // The empty reply goes out before onActivate runs, so the caller is answered however long the
    // callback takes. The callback still runs if the reply failed.
    const auto r = sendReply(call, [](sd_bus_message*) { return 0; });
    bus.sent();
    if (onActivate)
        onActivate(activation);
    return r;
}

int ApplicationService::activate(sd_bus_message* call, void* self, sd_bus_error*)
{
    return static_cast<ApplicationService*>(self)->answer(call);
}

int ApplicationService::open(sd_bus_message* call, void* self, sd_bus_error*)
{
    // The panel opens no files: opening is showing it.
    if (const auto r = sd_bus_message_skip(call, "as"); r < 0)
        return r;
    // With the URI list skipped, the message stands at the platform data, which is read as for
    // Activate.
    return static_cast<ApplicationService*>(self)->answer(call);
}

int ApplicationService::activateAction(sd_bus_message*, void*, sd_bus_error* error)
{
    return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "The panel has no actions");
}
} // namespace q5::dbus
