#pragma once

#include "shell/SingleInstance.h"

// The running panel's door where there is no session bus: a listening socket
// in the abstract namespace, named for the user and the X display. Binding
// the name is the claim; the kernel frees it with the process, so a panel
// that crashed leaves nothing that keeps the next one from starting.
class InstanceSocket
{
public:
    explicit InstanceSocket(std::function<void(const SingleInstance::Request&)> onRequest);
    ~InstanceSocket();

    enum class Claim
    {
        owned,      // this process listens: it is the session's panel
        handedOver, // the panel that listens has taken the request
        failed,     // neither: this process runs on its own
    };

    // Binds the name, or else hands the request to whoever listens there.
    Claim claim(const SingleInstance::Request& request, int timeoutMs);

    // The socket's name for this user and display, without the leading NUL.
    static juce::String addressName();

private:
    class Client;

    void accept();
    void finished(Client* client);

    std::function<void(const SingleInstance::Request&)> onRequest;
    int listener = -1;
    std::vector<std::unique_ptr<Client>> clients;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InstanceSocket)
};
