#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

// The meter's own connection to the X server: it moves the pointer and
// presses keys through XTEST, as a hand would, and watches what the server
// draws into one window through the DAMAGE extension.
class XProbe
{
public:
    using Clock = std::chrono::steady_clock;

    struct Damage
    {
        Clock::time_point when; // as this connection read it
        int x, y, w, h;         // in the window
    };

    explicit XProbe(unsigned long window);
    ~XProbe();

    bool isOpen() const { return display != nullptr; }

    // Each returns the moment the request left for the server.
    Clock::time_point moveTo(int screenX, int screenY);
    Clock::time_point button(bool press);
    Clock::time_point key(const char* keysymName, bool press);
    // Both halves with a short pause between, as a key is typed.
    void tap(const char* keysymName);

    // Forgets the damage reported so far.
    void drain();
    // Reads damage reports for up to `timeout`; stops early at the first one
    // that meets `area` when `untilArea` is set.
    std::vector<Damage> collect(std::chrono::milliseconds timeout, bool untilArea, int ax, int ay, int aw,
                                int ah);

private:
    void readPending(std::vector<Damage>& into);

    struct _XDisplay* display = nullptr;
    unsigned long window = 0, damage = 0;
    int damageEventBase = 0;
};
