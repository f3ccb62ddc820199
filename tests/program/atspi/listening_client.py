"""When the panel's AT-SPI bridge runs, and what it sends, against
at-spi2-core's bus launcher and registry on the script's own session bus.

Run by atspi_listening.sh on a session bus with nothing else on it:
    listening_client.py <demo binary> <work folder>
The demo is the real panel on a virtual Q5 (commands: level <x>, quit).

Where the panel must not do something, the check waits for a moment that
proves it has taken in what would make it act: a session-bus monitor shows
the launcher's answer reaching it, and a Ping to the same connection comes
back only after that answer has been handled. On the accessibility bus a
Ping to the panel after the registry's reply to a registration likewise
comes back after the registry's announcement of it. Events go out in the
order the panel makes them, so an event that must not come is looked for
before one that must.
"""

import os
import signal
import subprocess
import sys
import threading

from gi.repository import Gio, GLib

from demo_session import check, command, demo_pid, demo_running, end_demo, fail, report, start_demo

demo_binary, work = sys.argv[1], sys.argv[2]
V = GLib.Variant
DBUS = ("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus")
LAUNCHER = ("org.a11y.Bus", "/org/a11y/bus")
REGISTRY = "org.a11y.atspi.Registry"
ROOT = "/org/a11y/atspi/accessible/root"
ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"
FLAGS = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
session_address = os.environ["DBUS_SESSION_BUS_ADDRESS"]


def connect(address):
    return Gio.DBusConnection.new_for_address_sync(address, FLAGS, None, None)


def call(bus, dest, path, interface, method, args=None, start=True):
    flags = Gio.DBusCallFlags.NONE if start else Gio.DBusCallFlags.NO_AUTO_START
    return bus.call_sync(dest, path, interface, method, args, None, flags, 5000, None).unpack()


def succeeds(thing):
    try:
        return thing()
    except GLib.Error:
        return False


def pump(condition, seconds):
    """Runs the main loop (signals arrive there) until condition() holds."""
    context = GLib.MainContext.default()
    timeout = [False]
    source = GLib.timeout_add(int(seconds * 1000), lambda: timeout.__setitem__(0, True))
    GLib.timeout_add(20, lambda: not timeout[0])
    try:
        while not timeout[0]:
            if succeeds(condition):
                return True
            context.iteration(True)
        return succeeds(condition)
    finally:
        if not timeout[0]:
            GLib.source_remove(source)


session = connect(session_address)


def pid_of(bus, name):
    return call(bus, *DBUS, "GetConnectionUnixProcessID", V("(s)", (name,)))[0]


def has_owner(name):
    return call(session, *DBUS, "NameHasOwner", V("(s)", (name,)))[0]


def ping(bus, name):
    call(bus, name, "/", "org.freedesktop.DBus.Peer", "Ping")


class SessionMonitor:
    """Every message on the session bus, as a monitor sees it."""

    def __init__(self):
        self.lock = threading.Lock()
        self.messages = []
        self.bus = connect(session_address)
        self.bus.add_filter(self._take)
        call(self.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
             "BecomeMonitor", V("(asu)", ([], 0)))

    def _take(self, bus, message, incoming):
        # Its own call and the bus's answer to it pass; the copies stop here.
        if not incoming or message.get_destination() == bus.get_unique_name():
            return message
        with self.lock:
            self.messages.append((message.get_message_type(), message.get_sender(), message.get_destination(),
                                  message.get_interface(), message.get_member(), message.get_serial(),
                                  message.get_reply_serial()))
        return None

    def calls(self, member, sender=None):
        with self.lock:
            return [m for m in self.messages if m[0] == Gio.DBusMessageType.METHOD_CALL and m[4] == member
                    and m[2] == LAUNCHER[0] and (sender is None or m[1] == sender)]

    def answered(self, call_message):
        with self.lock:
            return any(m[0] in (Gio.DBusMessageType.METHOD_RETURN, Gio.DBusMessageType.ERROR)
                       and m[2] == call_message[1] and m[6] == call_message[5] for m in self.messages)


monitor = SessionMonitor()
start_demo(demo_binary, work)
panel_pid = demo_pid()
launchers = []


def status_taken_in(after):
    """Waits until the panel has asked the launcher for org.a11y.Status more
    than `after` times, the last answer has reached it and it has handled it.
    Returns the number of questions and the panel's session connection."""
    def asked():
        return [c for c in monitor.calls("GetAll") if succeeds(lambda: pid_of(session, c[1]) == panel_pid)]
    if not pump(lambda: len(asked()) > after and monitor.answered(asked()[-1]), 10):
        fail("the panel did not ask for the accessibility status (asked %d times)" % len(asked()))
    last = asked()[-1]
    ping(session, last[1])
    return len(asked()), last[1]


def start_launcher():
    """As a desktop starts it: asking for the bus starts the launcher and its bus."""
    address = call(session, *LAUNCHER, "org.a11y.Bus", "GetAddress")[0]
    launchers.append(pid_of(session, LAUNCHER[0]))
    return address


def set_status(name, value):
    call(session, *LAUNCHER, PROPERTIES, "Set", V("(ssv)", ("org.a11y.Status", name, V("b", value))))


def panel_on(a11y):
    """The panel's connections to the accessibility bus."""
    names = call(a11y, *DBUS, "ListNames")[0]
    return [n for n in names if n.startswith(":") and succeeds(lambda: pid_of(a11y, n) == panel_pid)]


def listed(a11y):
    """The panel's bus name if the registry's desktop lists it."""
    for name, path in call(a11y, REGISTRY, ROOT, ACCESSIBLE, "GetChildren")[0]:
        if succeeds(lambda: call(a11y, name, path, PROPERTIES, "Get", V("(ss)", (ACCESSIBLE, "Name")))[0]
                    == "Q5 Control Panel"):
            return name
    return None


try:
    # --- no launcher: the panel asks once and starts nothing
    asked, status_connection = status_taken_in(0)
    check(not has_owner(LAUNCHER[0]), "the panel started the accessibility bus's launcher")

    # --- the launcher starts later, with assistive technology off: the
    # panel asks again and stays away from the accessibility bus
    a11y_address = start_launcher()
    a11y = connect(a11y_address)
    asked, status_connection = status_taken_in(asked)
    check(listed(a11y) is None, "with IsEnabled false the desktop lists the panel")
    check(panel_on(a11y) == [], "with IsEnabled false the panel is on the accessibility bus")
    check(monitor.calls("GetAddress", status_connection) == [],
          "with IsEnabled false the panel asked for the accessibility bus")

    # --- the desktop's setting turns it on: the panel embeds and serves
    subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "toolkit-accessibility", "true"],
                   check=True)
    if not pump(lambda: listed(a11y) is not None, 10):
        fail("IsEnabled true, the desktop does not list the panel")
    app = listed(a11y)

    def named(path):
        return {call(a11y, app, p, PROPERTIES, "Get", V("(ss)", (ACCESSIBLE, "Name")))[0]: p
                for _, p in call(a11y, app, path, ACCESSIBLE, "GetChildren")[0]}

    # The demo's own window for the device is listed beside the panel's.
    frame = named(ROOT).get("Q5 Control Panel")
    if frame is None:
        fail("the application's windows: %s" % list(named(ROOT)))
    controls = named(named(frame)["Q5 Control Panel"])
    # The demo plugs the virtual Q5 a second after it starts.
    if not pump(lambda: "Input gain" in named(named(frame)["Q5 Control Panel"]), 10):
        fail("the panel's controls: %s" % list(controls))
    controls = named(named(frame)["Q5 Control Panel"])
    knob = controls["Input gain"]

    # --- events: only the kinds some client registered for
    signals = []
    spy = connect(a11y_address)

    def take(bus, sender, path, interface, member, args):
        signals.append((interface.rsplit(".", 1)[-1], member, args.unpack()[0], path))

    spy.signal_subscribe(app, None, None, None, None, Gio.DBusSignalFlags.NONE, take)
    call(spy, *DBUS, "GetId")  # the subscription is in place once this returns

    def value():
        return call(a11y, app, knob, PROPERTIES, "Get", V("(ss)", ("org.a11y.atspi.Value", "CurrentValue")))[0]

    def level(x):
        command("level %s" % x)
        if not pump(lambda: abs(value() - x) < 1e-9, 5):
            fail("the knob does not read %s after the device's level" % x)

    listeners = {}

    def register(who, kind):
        listeners.setdefault(who, connect(a11y_address))
        call(listeners[who], REGISTRY, "/org/a11y/atspi/registry", REGISTRY, "RegisterEvent",
             V("(sass)", (kind, [], "")))
        ping(a11y, app)

    def leave(who):
        name = listeners[who].get_unique_name()
        listeners.pop(who).close_sync(None)
        if not pump(lambda: all(n != name for n, _ in call(a11y, REGISTRY, "/org/a11y/atspi/registry", REGISTRY,
                                                              "GetRegisteredEvents")[0]), 5):
            fail("the registry kept the events of a listener that left")
        ping(a11y, app)

    # Keys and focus reach the panel once its window is active.
    windows = [w for w in subprocess.run(["xdotool", "search", "--pid", str(panel_pid), "--name",
                                          "^Q5 Control Panel$"], capture_output=True, text=True).stdout.split()
               if "580" in subprocess.run(["xdotool", "getwindowgeometry", w], capture_output=True,
                                          text=True).stdout]
    if not windows:
        fail("no panel window on the display")
    subprocess.run(["xdotool", "windowactivate", "--sync", windows[0]], check=False)
    focus_targets = [controls["Settings"], controls["Hide"]]

    def move_focus(expect):
        """Moves the focus to the next control and waits for the event
        that says so, which follows every event of the changes before."""
        target = focus_targets.pop(0)
        focus_targets.append(target)
        check(call(a11y, app, target, "org.a11y.atspi.Component", "GrabFocus")[0], "GrabFocus")
        if not pump(lambda: any(s[1] == expect[1] and s[2] == expect[2] and s[3] == target for s in signals), 5):
            fail("no %s event for the control focused; the panel sent %s" % (expect, signals))

    # Nobody listens: the level changes and nothing goes out. A "focus:"
    # listener afterwards hears only the focus.
    del signals[:]
    level(7)
    register("focus", "focus:")
    move_focus(("Focus", "Focus", ""))
    check(all(s[:2] == ("Focus", "Focus") for s in signals), "with only focus: registered: %s" % signals)
    leave("focus")

    # Focus changes only: no value, name or text events, and no other states.
    register("focused", "object:state-changed:focused")
    del signals[:]
    level(9)
    move_focus(("Object", "StateChanged", "focused"))
    check(all(s[:3] == ("Object", "StateChanged", "focused") for s in signals),
          "with only object:state-changed:focused registered: %s" % signals)

    # A second client for the value: value events come, still no name or text.
    register("value", "object:property-change:accessible-value")
    del signals[:]
    level(11)
    if not pump(lambda: ("Object", "PropertyChange", "accessible-value", knob) in signals, 5):
        fail("no value event with accessible-value registered: %s" % signals)
    move_focus(("Object", "StateChanged", "focused"))
    kinds = {s[:3] for s in signals}
    check(kinds == {("Object", "PropertyChange", "accessible-value"), ("Object", "StateChanged", "focused")},
          "with focused and accessible-value registered: %s" % signals)

    # Its client leaves the bus: the registry withdraws its kinds, and
    # value events stop.
    leave("value")
    del signals[:]
    level(13)
    move_focus(("Object", "StateChanged", "focused"))
    check(all(s[:3] == ("Object", "StateChanged", "focused") for s in signals),
          "after the value listener left: %s" % signals)

    # "object:" covers every object event: a level brings the value, the
    # read-out's name and its text.
    register("objects", "object:")
    del signals[:]
    level(15)
    for kind in (("Object", "PropertyChange", "accessible-value"), ("Object", "PropertyChange", "accessible-name"),
                 ("Object", "TextChanged", "insert")):
        check(pump(lambda: any(s[:3] == kind for s in signals), 5), "with object: registered, no %s: %s"
              % (kind, signals))
    leave("objects")
    leave("focused")

    # --- off again (as a tool switches it): the panel leaves the bus
    set_status("IsEnabled", False)
    check(pump(lambda: listed(a11y) is None and panel_on(a11y) == [], 10),
          "IsEnabled false, the panel stays on the accessibility bus")

    # --- a screen reader on keeps it there, whatever IsEnabled says
    set_status("ScreenReaderEnabled", True)
    check(pump(lambda: listed(a11y) is not None, 10), "ScreenReaderEnabled true, the panel is not listed")
    # The launcher announces a change before it answers the Set.
    set_status("IsEnabled", False)
    ping(session, status_connection)
    check(listed(a11y) is not None and panel_on(a11y) != [],
          "ScreenReaderEnabled still true, the panel left the accessibility bus")
    set_status("ScreenReaderEnabled", False)
    check(pump(lambda: listed(a11y) is None and panel_on(a11y) == [], 10),
          "both false, the panel stays on the accessibility bus")

    # --- the launcher and its bus go, and a new one comes, on: the panel
    # finds the new bus
    set_status("IsEnabled", True)
    check(pump(lambda: listed(a11y) is not None, 10), "IsEnabled true again, the panel is not listed")
    for bus in [spy, a11y] + list(listeners.values()):
        bus.close_sync(None)
    os.kill(launchers[-1], signal.SIGTERM)
    if not pump(lambda: not has_owner(LAUNCHER[0]), 10):
        fail("the launcher did not end")
    a11y = connect(start_launcher())
    check(call(session, *LAUNCHER, PROPERTIES, "Get", V("(ss)", ("org.a11y.Status", "IsEnabled")))[0],
          "the new launcher did not start with the setting on")
    check(pump(lambda: listed(a11y) is not None, 10), "the panel did not find the new accessibility bus")

    check(demo_running(), "the demo ended")
finally:
    end_demo()
    for pid in set(launchers):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass

report("the bridge while someone listens")
