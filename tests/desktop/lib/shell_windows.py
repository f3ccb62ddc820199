"""Prints the app id GNOME Shell gives each window of a title, one a line,
as its org.gnome.Shell.Introspect.GetWindows tells. The shell answers that
call only to the desktop portal's backend, so on the session's private bus
this takes the backend's name first.
    shell_windows.py TITLE
"""
import sys

from gi.repository import Gio, GLib

title = sys.argv[1]
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
name = "org.freedesktop.impl.portal.desktop.gnome"
reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "RequestName", GLib.Variant("(su)", (name, 4)), GLib.VariantType("(u)"),
                      Gio.DBusCallFlags.NONE, 3000, None).unpack()[0]
if reply not in (1, 4):  # primary owner, or already
    sys.exit("could not own %s (reply %d)" % (name, reply))

loop = GLib.MainLoop()
# The shell watches the name: give it a moment to see us as its owner.
windows = None
def ask():
    global windows
    try:
        windows = bus.call_sync("org.gnome.Shell.Introspect", "/org/gnome/Shell/Introspect",
                                "org.gnome.Shell.Introspect", "GetWindows", None,
                                GLib.VariantType("(a{ta{sv}})"), Gio.DBusCallFlags.NONE, 3000,
                                None).unpack()[0]
    except GLib.Error as error:
        if "not allowed" not in error.message:
            sys.exit(error.message)
    if windows is not None:
        loop.quit()
        return False
    return True
tries = [0]
def tick():
    tries[0] += 1
    if tries[0] > 50:
        sys.exit("GetWindows was not allowed")
    return ask()
GLib.timeout_add(100, tick)
loop.run()

for props in windows.values():
    if props.get("title") == title:
        print(props.get("app-id", ""), props.get("wm-class", ""), sep="\t")
