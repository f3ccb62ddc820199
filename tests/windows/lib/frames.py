#!/usr/bin/python3
"""Watches what a window shows: reads its pixels from the X server every
few milliseconds for a while and prints, for each change, the time since the
start in ms and a digest of the pixels. Reads the root window's pixels where
the window is, which is what the screen shows.
    frames.py WINDOW_ID SECONDS [X Y W H]   (region inside the window)
"""
import hashlib
import sys
import time

from Xlib import X, display

d = display.Display()
window = d.create_resource_object("window", int(sys.argv[1], 0))
seconds = float(sys.argv[2])
geometry = window.get_geometry()
origin = window.translate_coords(d.screen().root, 0, 0)
x0, y0 = -origin.x, -origin.y
if len(sys.argv) >= 7:
    x, y, w, h = (int(v) for v in sys.argv[3:7])
else:
    x, y, w, h = 0, 0, geometry.width, geometry.height
root = d.screen().root

start = time.monotonic()
last = None
while time.monotonic() - start < seconds:
    pixels = root.get_image(x0 + x, y0 + y, w, h, X.ZPixmap, 0xFFFFFFFF).data
    digest = hashlib.sha1(pixels).hexdigest()[:12]
    if digest != last:
        print(f"{int((time.monotonic() - start) * 1000)} {digest}", flush=True)
        last = digest
    time.sleep(0.01)
