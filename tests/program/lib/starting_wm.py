#!/usr/bin/python3
"""A window manager that is still starting: it holds the root window's
redirection, as a starting window manager does from its first moment, but
drops the requests to map a window it gets during its first seconds. Then it
maps what it is asked to and marks it managed (WM_STATE Normal). Size and
position requests are granted throughout. Prints what it does.

    starting_wm.py SECONDS_DEAF
"""
import sys
import time

from Xlib import X, display

deaf_for = float(sys.argv[1])
d = display.Display()
root = d.screen().root
root.change_attributes(event_mask=X.SubstructureRedirectMask)
d.sync()
print("redirecting", flush=True)
start = time.monotonic()
wm_state = d.intern_atom("WM_STATE")

fields = [(X.CWX, "x"), (X.CWY, "y"), (X.CWWidth, "width"), (X.CWHeight, "height"),
          (X.CWBorderWidth, "border_width"), (X.CWStackMode, "stack_mode")]
while True:
    event = d.next_event()
    if event.type == X.ConfigureRequest:
        changes = {name: getattr(event, name) for bit, name in fields if event.value_mask & bit}
        event.window.configure(**changes)
    elif event.type == X.MapRequest:
        if time.monotonic() - start < deaf_for:
            print("dropped a map request", flush=True)
            continue
        event.window.change_property(wm_state, wm_state, 32, [1, 0])
        event.window.map()
        print("mapped", flush=True)
    d.flush()
