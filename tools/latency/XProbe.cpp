/*
 * Opens a second X connection for the meter, faking input through XTEST and receiving raw DAMAGE
 * rectangles for one window. Each input call stamps the clock after its request is queued and
 * before the flush sends it. Damage reports are stamped when this connection reads them, not when
 * the server drew. A measurement calls drain to discard earlier reports, fakes an input, then
 * calls collect, which alternates between reading queued events and polling the connection's
 * socket until the deadline or a report overlapping the watched area.
 */
#include "XProbe.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <thread>

XProbe::XProbe(unsigned long windowToWatch) : window(windowToWatch)
{
    display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;

    int errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &errorBase, &errorBase, &major, &minor) ||
        !XDamageQueryExtension(display, &damageEventBase, &errorBase))
    {
        XCloseDisplay(display);
        display = nullptr;
        return;
    }
    // The DAMAGE extension expects the client to state its version before it creates a damage
    // object.
    XDamageQueryVersion(display, &major, &minor);
    // Every drawing operation as it happens, with its rectangle.
    damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    // XSync makes the server process the subscription, and report any error from it, before the
    // constructor returns.
    XSync(display, False);
}

XProbe::~XProbe()
{
    if (display == nullptr)
        return;
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
}

XProbe::Clock::time_point XProbe::moveTo(int screenX, int screenY)
{
    // A screen of -1 means the pointer's current screen, and CurrentTime applies the event without
    // delay.
    XTestFakeMotionEvent(display, -1, screenX, screenY, CurrentTime);
    const auto now = Clock::now();
    XFlush(display);
    return now;
}

XProbe::Clock::time_point XProbe::button(bool press)
{
    // Button 1 is the first pointer button.
    XTestFakeButtonEvent(display, 1, press ? True : False, CurrentTime);
    const auto now = Clock::now();
    XFlush(display);
    return now;
}

XProbe::Clock::time_point XProbe::key(const char* keysymName, bool press)
{
    // The name is looked up as a keysym and then as this server's keycode.
    const auto code = XKeysymToKeycode(display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
    const auto now = Clock::now();
    XFlush(display);
    return now;
}

void XProbe::tap(const char* keysymName)
{
    key(keysymName, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    key(keysymName, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void XProbe::readPending(std::vector<Damage>& into)
{
    // Reads only what has already arrived, so every stamp is the time of reading and can lag the
    // drawing.
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        const auto now = Clock::now();
        // DAMAGE events carry the extension's own base number, learned in the constructor.
        if (event.type == damageEventBase + XDamageNotify)
        {
            const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
            into.push_back({now, d.area.x, d.area.y, d.area.width, d.area.height});
        }
    }
}

void XProbe::drain()
{
    // The server finishes every earlier request first, so any damage those requests caused arrives
    // and is discarded here.
    XSync(display, False);
    std::vector<Damage> ignored;
    readPending(ignored);
}

std::vector<XProbe::Damage> XProbe::collect(std::chrono::milliseconds timeout, bool untilArea, int ax, int ay,
                                            int aw, int ah)
{
    std::vector<Damage> found;
    // Half-open overlap: a report at x=15 does not meet an area at x=10 with width 5, which ends
    // before 15.
    const auto meets = [&](const Damage& d)
    { return d.x < ax + aw && ax < d.x + d.w && d.y < ay + ah && ay < d.y + d.h; };
    const auto deadline = Clock::now() + timeout;

    for (;;)
    {
        const auto before = found.size();
        readPending(found);
        if (untilArea)
            for (auto i = before; i < found.size(); ++i)
                if (meets(found[i]))
                {
                    // Later reports read in the same batch are dropped, so the match is always the
                    // last element.
                    found.resize(i + 1);
                    return found;
                }

        // Remaining time in whole milliseconds. With under 1 ms left this truncates to 0 and the
        // loop ends.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return found;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
    }
}
