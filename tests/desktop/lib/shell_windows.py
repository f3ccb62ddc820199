"""Prints the app id and WM_CLASS that GNOME Shell gives each window of a
title, one window a line, as its org.gnome.Shell.Introspect.GetWindows tells.
The shell answers that call only to the desktop portal's backend, so on the
session's private bus this takes the backend's name first.
    shell_windows.py TITLE
"""
import sys
import time

from gi.repository import Gio, GLib

title = sys.argv[1]
bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(name, path, interface, method, args, reply):
    return bus.call_sync(name, path, interface, method, args, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 3000, None).unpack()


backend = "org.freedesktop.impl.portal.desktop.gnome"
owned = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
             GLib.Variant("(su)", (backend, 4)), "(u)")[0]
if owned not in (1, 4):  # the primary owner now, or already
    sys.exit("could not own %s (reply %d)" % (backend, owned))

# The shell learns the name's new owner from its own watch, a moment later.
deadline = time.monotonic() + 5
while True:
    try:
        windows = call("org.gnome.Shell.Introspect", "/org/gnome/Shell/Introspect",
                       "org.gnome.Shell.Introspect", "GetWindows", None, "(a{ta{sv}})")[0]
        break
    except GLib.Error as error:
        if "not allowed" not in error.message or time.monotonic() > deadline:
            sys.exit(error.message)
        time.sleep(0.1)

for properties in windows.values():
    if properties.get("title") == title:
        print(properties.get("app-id", ""), properties.get("wm-class", ""), sep="\t")
