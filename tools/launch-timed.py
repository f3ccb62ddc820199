#!/usr/bin/python3
# Starts a program and prints "<pid> <ms>": the time from just before exec
# until a window of that process with the given title is viewable. It waits
# on X events rather than polling, so the measuring takes no CPU from the
# program being measured. The program is left running. With --clock, a third
# figure follows: the moment the window was seen, in seconds of
# CLOCK_MONOTONIC, for lining it up with a trace.
#   tools/launch-timed.py [--clock] <title> <program> [args...]
import os
import select
import subprocess
import sys
import time

from Xlib import X, display

clock = sys.argv[1] == "--clock"
title, command = sys.argv[1 + clock], sys.argv[2 + clock:]
d = display.Display()
root = d.screen().root
root.change_attributes(event_mask=X.PropertyChangeMask | X.SubstructureNotifyMask)
client_list = d.intern_atom("_NET_CLIENT_LIST")
wm_pid = d.intern_atom("_NET_WM_PID")
wm_name = d.intern_atom("WM_NAME")
d.sync()


def viewable_window(pid):
    clients = root.get_full_property(client_list, X.AnyPropertyType)
    for wid in clients.value if clients else []:
        window = d.create_resource_object("window", wid)
        try:
            owner = window.get_full_property(wm_pid, X.AnyPropertyType)
            name = window.get_full_property(wm_name, X.AnyPropertyType)
            if owner and owner.value[0] == pid and name and name.value.decode(errors="replace") == title \
                    and window.get_attributes().map_state == X.IsViewable:
                return True
        except Exception:
            pass  # a window that went away meanwhile
    return False


start = time.monotonic()
process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
while not viewable_window(process.pid):
    if process.poll() is not None:
        sys.exit("%s ended before its window was shown" % command[0])
    # Anything on the root window (a new client, a map) is worth a look;
    # the timeout only covers a map the window manager does not announce.
    select.select([d.fileno()], [], [], 0.02)
    while d.pending_events():
        d.next_event()
end = time.monotonic()
print(process.pid, round((end - start) * 1000), *(["%.6f" % end] if clock else []))
