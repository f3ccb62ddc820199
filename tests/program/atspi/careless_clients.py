"""Clients that get things wrong, straight on the accessibility bus.

Run by atspi_clients.sh:
    careless_clients.py <demo binary> <work folder> <accessibility bus address>
Each bad call must get an error reply, the panel must carry on, and the gain
editor, which exists only while it is open, must be editable through
EditableText and then be gone for good.
"""

import math
import os
import signal
import subprocess
import sys
import time

from gi.repository import Gio, GLib

from demo_session import (check, command, demo_running, end_demo, fail,
                          received, report, start_demo)

demo_binary, work, address = sys.argv[1], sys.argv[2], sys.argv[3]
ACCESSIBLE = "org.a11y.atspi.Accessible"


def connect():
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)


bus = connect()


def call(dest, path, interface, method, args=None, reply=None):
    return bus.call_sync(dest, path, interface, method, args, reply, Gio.DBusCallFlags.NONE, 3000, None).unpack()


def prop(dest, path, interface, name):
    return call(dest, path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (interface, name)))[0]


def error_of(dest, path, interface, method, args=None):
    """The D-Bus error name a call gets, or None if it succeeded."""
    try:
        bus.call_sync(dest, path, interface, method, args, None, Gio.DBusCallFlags.NONE, 3000, None)
        return None
    except GLib.Error as e:
        return Gio.DBusError.get_remote_error(e) or e.message


start_demo(demo_binary, work)


def wait(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            if condition():
                return True
        except GLib.Error:
            pass
        time.sleep(0.05)
    return False


def find_app():
    apps = call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", ACCESSIBLE, "GetChildren")[0]
    for name, path in apps:
        if prop(name, path, ACCESSIBLE, "Name") == "Q5 Control Panel":
            return name
    return None


def children(path):
    return [p for _, p in call(app, path, ACCESSIBLE, "GetChildren")[0]]


def named(path, name):
    for child in children(path):
        if prop(app, child, ACCESSIBLE, "Name") == name:
            return child
    return None


try:
    app = None

    def listed():
        global app
        app = find_app()
        return app is not None

    if not wait(listed, 15):
        fail("the application was not embedded")
    root = "/org/a11y/atspi/accessible/root"
    frame = named(root, "Q5 Control Panel")
    panel = named(frame, "Q5 Control Panel")
    if not wait(lambda: named(panel, "Input gain") is not None
                and 24 in [i for i in range(64)
                           if call(app, named(panel, "Input gain"), ACCESSIBLE, "GetState")[0][i // 32]
                           & (1 << (i % 32))], 10):
        fail("the knob never became sensitive")
    knob = named(panel, "Input gain")
    hide = named(panel, "Hide")
    readout = children(panel)[1]

    received()

    # --- calls that make no sense: an error each
    missing = "/org/a11y/atspi/accessible/99999"
    V = GLib.Variant
    cases = [
        ("child index out of range", knob, ACCESSIBLE, "GetChildAtIndex", V("(i)", (99,))),
        ("negative child index", panel, ACCESSIBLE, "GetChildAtIndex", V("(i)", (-1,))),
        ("argument of the wrong type", panel, ACCESSIBLE, "GetChildAtIndex", V("(s)", ("0",))),
        ("argument missing", panel, ACCESSIBLE, "GetChildAtIndex", None),
        ("an object never made", missing, ACCESSIBLE, "GetRole", None),
        ("a path that is no number", "/org/a11y/atspi/accessible/knob", ACCESSIBLE, "GetRole", None),
        ("an unknown method", knob, ACCESSIBLE, "Explode", None),
        ("action index out of range", hide, "org.a11y.atspi.Action", "DoAction", V("(i)", (5,))),
        ("value of a button", hide, "org.a11y.atspi.Value", "Get", None),
        ("text of a slider", knob, "org.a11y.atspi.Text", "GetText", V("(ii)", (0, -1))),
        ("unknown coordinate type", knob, "org.a11y.atspi.Component", "GetExtents", V("(u)", (7,))),
        ("unknown text boundary", readout, "org.a11y.atspi.Text", "GetTextAtOffset", V("(iu)", (0, 42))),
        ("application calls on a control", knob, "org.a11y.atspi.Application", "GetLocale", V("(u)", (0,))),
    ]
    for what, path, interface, method, args in cases:
        check(error_of(app, path, interface, method, args) is not None, "no error for " + what)

    props = "org.freedesktop.DBus.Properties"
    value = "org.a11y.atspi.Value"
    for what, path, args in [
        ("a value of the wrong type", knob, V("(ssv)", (value, "CurrentValue", V("s", "12")))),
        ("a value that is no number", knob, V("(ssv)", (value, "CurrentValue", V("d", math.nan)))),
        ("a value for a button", hide, V("(ssv)", (value, "CurrentValue", V("d", 1.0)))),
        ("a read-only property", knob, V("(ssv)", (value, "MaximumValue", V("d", 99.0)))),
        ("an application id of the wrong type",
         "/org/a11y/atspi/accessible/root", V("(ssv)", ("org.a11y.atspi.Application", "Id", V("s", "x")))),
    ]:
        check(error_of(app, path, props, "Set", args) is not None, "no error for " + what)
    # A control under the veil cannot be worked.
    source = named(panel, "Line input")
    command("unplug")
    if not wait(lambda: named(panel, "Input gain") is None, 10):
        fail("the veil did not come")
    check(not call(app, source, "org.a11y.atspi.Action", "DoAction", V("(i)", (0,)))[0],
          "DoAction under the veil")
    check(error_of(app, knob, props, "Set", V("(ssv)", (value, "CurrentValue", V("d", 3.0)))) is not None,
          "no error for setting the knob under the veil")
    command("plug")
    if not wait(lambda: named(panel, "Input gain") is not None, 10):
        fail("the veil did not go")
    time.sleep(0.3)
    # The plug brings the connect message, nothing else.
    sent = [m for m in received() if not m.startswith("f0 00 30 13 00")]
    check(sent == [], "a refused call reached the device: %s" % sent)

    # Out of range is no error: the knob stops at its end, as with the keys.
    call(app, knob, props, "Set", V("(ssv)", (value, "CurrentValue", V("d", 40.0))))
    check(prop(app, knob, value, "CurrentValue") == 26.0, "the knob past its end")
    sent = received()
    check([m[:26] for m in sent] == ["f0 00 30 13 22 00 06 02 04"], "26 sent as 0x02 0x04: %s" % sent)

    # --- clients that go away mid-call, many of them
    for _ in range(20):
        p = subprocess.Popen(["gdbus", "call", "--address", address, "--dest", app, "--object-path", panel,
                              "--method", ACCESSIBLE + ".GetChildren"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        time.sleep(0.005)
        p.send_signal(signal.SIGKILL)
        p.wait()
    for _ in range(5):
        quitter = connect()
        for _ in range(50):
            quitter.call(app, knob, ACCESSIBLE, "GetState", None, None, Gio.DBusCallFlags.NONE, -1, None, None)
        quitter.close_sync(None)
    check(call(app, knob, ACCESSIBLE, "GetRole")[0] == 51, "the knob after the clients that vanished")

    # --- the gain editor: open it, type through EditableText, close it
    # Keys reach the window once the window manager has given it the focus,
    # a moment after asking.
    windows = subprocess.run(["xdotool", "search", "--name", "^Q5 Control Panel$"], capture_output=True,
                             text=True).stdout.split()
    windows = [w for w in windows
               if "580" in subprocess.run(["xdotool", "getwindowgeometry", w], capture_output=True,
                                          text=True).stdout]
    active = 1 << 1
    subprocess.run(["xdotool", "windowactivate", "--sync", windows[0]], check=False)
    check(wait(lambda: call(app, frame, ACCESSIBLE, "GetState")[0][0] & active, 5), "the window is not active")
    received()
    check(call(app, readout, "org.a11y.atspi.Action", "DoAction", V("(i)", (0,)))[0], "press on the read-out")

    def editor_path(path=frame, depth=0):
        for child in children(path):
            if call(app, child, ACCESSIBLE, "GetRole")[0] == 79:
                return child
            found = editor_path(child, depth + 1) if depth < 4 else None
            if found:
                return found
        return None

    if not wait(lambda: editor_path() is not None, 5):
        fail("no entry in the window while the read-out is open")
    editor = editor_path()
    focused = 1 << 12
    check(wait(lambda: call(app, editor, ACCESSIBLE, "GetState")[0][0] & focused, 3), "the editor is not focused")
    interfaces = call(app, editor, ACCESSIBLE, "GetInterfaces")[0]
    check("org.a11y.atspi.EditableText" in interfaces and "org.a11y.atspi.Text" in interfaces,
          "the editor's interfaces: %s" % interfaces)
    check(call(app, editor, "org.a11y.atspi.EditableText", "SetTextContents", V("(s)", ("7.5",)))[0],
          "SetTextContents")
    check(call(app, editor, "org.a11y.atspi.Text", "GetText", V("(ii)", (0, -1)))[0] == "7.5", "the typed text")
    check(call(app, editor, "org.a11y.atspi.EditableText", "InsertText", V("(isi)", (3, "x", 1)))[0]
          and call(app, editor, "org.a11y.atspi.Text", "GetText", V("(ii)", (0, -1)))[0] == "7.5x", "InsertText")
    check(call(app, editor, "org.a11y.atspi.EditableText", "DeleteText", V("(ii)", (3, 4)))[0], "DeleteText")
    check(call(app, editor, "org.a11y.atspi.EditableText", "CutText", V("(ii)", (0, 2)))[0]
          and call(app, editor, "org.a11y.atspi.Text", "GetText", V("(ii)", (0, -1)))[0] == "5", "CutText")
    check(call(app, editor, "org.a11y.atspi.EditableText", "PasteText", V("(i)", (0,)))[0]
          and call(app, editor, "org.a11y.atspi.Text", "GetText", V("(ii)", (0, -1)))[0] == "7.5",
          "PasteText did not put back what CutText took")
    run = call(app, editor, "org.a11y.atspi.Text", "GetAttributeRun", V("(ib)", (1, True)))
    check(run == ({}, 0, 3), "the attribute run: %s" % (run,))
    box = call(app, editor, "org.a11y.atspi.Text", "GetRangeExtents", V("(iiu)", (0, 3, 1)))
    check(box[2] > 0 and box[3] > 0, "the text's extents: %s" % (box,))
    # Return closes the editor and the read-out takes what it holds.
    for attempt in range(5):
        subprocess.run(["xdotool", "key", "--window", windows[0], "Return"], check=False)
        if wait(lambda: editor_path() is None, 1):
            break
    check(editor_path() is None, "the editor stayed")
    check(wait(lambda: prop(app, knob, value, "CurrentValue") == 7.5, 5), "the knob did not take 7.5")
    check(any(m.startswith("f0 00 30 13 22 00 06 00 4b") for m in received()), "7.5 did not reach the device")
    for method in ("GetRole", "GetState", "GetChildren"):
        check(error_of(app, editor, ACCESSIBLE, method) == "org.freedesktop.DBus.Error.UnknownObject",
              "the closed editor still answers " + method)

    # --- the registry restarted: the panel embeds itself again
    registry = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "GetConnectionUnixProcessID", V("(s)", ("org.a11y.atspi.Registry",)))[0]
    os.kill(registry, signal.SIGTERM)
    check(wait(lambda: not call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                "NameHasOwner", V("(s)", ("org.a11y.atspi.Registry",)))[0], 5),
          "the registry did not end")
    # Asking the desktop for its applications starts a new registry.
    check(wait(lambda: find_app() == app, 10), "after the registry's restart the panel is not listed")
    check(call(app, knob, ACCESSIBLE, "GetRole")[0] == 51, "the knob after the registry's restart")

    check(demo_running(), "the demo ended")
finally:
    end_demo()

report("careless clients")
