#include "shell/SingleInstance.h"

#include "dbus/ApplicationService.h"
#include "shell/InstanceSocket_linux.h"
#include "shell/StartupNotice_linux.h"

#include <iostream>

namespace
{
// How long a later start waits for the running panel to answer.
constexpr int answerTimeoutMs = 10000;
} // namespace

struct SingleInstance::Native
{
    std::unique_ptr<q5::dbus::BusConnection> bus;
    std::unique_ptr<q5::dbus::ApplicationService> service;
    std::unique_ptr<InstanceSocket> socket;
};

SingleInstance::SingleInstance(std::function<void(const Request&)> onRequest)
    : native(std::make_unique<Native>())
{
    using q5::dbus::ApplicationService;
    const auto ours = requestOfThisStart();

    // The session bus, where there is one: the session's panel owns the
    // application id there.
    native->bus = q5::dbus::BusConnection::openSession();
    if (native->bus != nullptr)
    {
        native->service = std::make_unique<ApplicationService>(*native->bus, applicationId);
        native->service->onActivate = [onRequest](const ApplicationService::Activation& a) {
            onRequest({a.startupId, a.activationToken});
        };

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto claim = native->service->claim();
            if (claim == ApplicationService::Claim::owned)
                return;
            if (claim == ApplicationService::Claim::failed)
                break;

            const auto answer = ApplicationService::activateRunning(
                *native->bus, applicationId, {ours.startupId, ours.activationToken}, answerTimeoutMs);
            if (answer == ApplicationService::Answer::activated)
            {
                handed = true;
                StartupNotice::finish(ours.startupId);
                return;
            }
            if (answer == ApplicationService::Answer::failed)
            {
                std::cerr << "Q5 Control Panel: the running panel did not answer; starting another"
                          << std::endl;
                native = std::make_unique<Native>();
                return;
            }
            // Its owner ended meanwhile: the name is free again.
        }
        native->service.reset();
        native->bus.reset();
    }

    // No session bus (or one that would not give an answer): the display's socket.
    native->socket = std::make_unique<InstanceSocket>(onRequest);
    switch (native->socket->claim(ours, answerTimeoutMs))
    {
    case InstanceSocket::Claim::owned:
        return;
    case InstanceSocket::Claim::handedOver:
        handed = true;
        StartupNotice::finish(ours.startupId);
        return;
    case InstanceSocket::Claim::failed:
        native->socket.reset();
        return;
    }
}

SingleInstance::~SingleInstance() = default;
