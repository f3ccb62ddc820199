"""Prints the first startup-notification message sent on the X display
(_NET_STARTUP_INFO_BEGIN, then _NET_STARTUP_INFO, 20 bytes an event, up to a
NUL), as launchers read them. Says "listening" once it is.
    startup_notice.py <seconds>"""

import select
import sys
import time

from Xlib import X, display

seconds = float(sys.argv[1])
d = display.Display()
root = d.screen().root
root.change_attributes(event_mask=X.PropertyChangeMask)
begin = d.intern_atom("_NET_STARTUP_INFO_BEGIN")
more = d.intern_atom("_NET_STARTUP_INFO")
d.sync()
print("listening", flush=True)

message = b""
end = time.monotonic() + seconds
while time.monotonic() < end:
    if not d.pending_events():
        select.select([d], [], [], 0.1)
        continue
    event = d.next_event()
    if event.type != X.ClientMessage or event.client_type not in (begin, more):
        continue
    if event.client_type == begin:
        message = b""
    fmt, data = event.data
    message += bytes(data)
    if b"\0" in message:
        print(message.split(b"\0")[0].decode(), flush=True)
        sys.exit(0)
sys.exit(1)
