"""Prints how far the window's 16 by 16 icon (_NET_WM_ICON, which Wine fills
from the window's icons) is from a picture: the largest difference of any
channel of any pixel, or "none" if the window has no 16 by 16 icon.
  window_icon.py <window id> <16x16 RGBA bytes file>"""
import sys

from Xlib import X, display

window_id, picture = int(sys.argv[1], 0), open(sys.argv[2], "rb").read()
d = display.Display()
prop = d.create_resource_object("window", window_id).get_full_property(
    d.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
values = list(prop.value) if prop else []
at = 0
while at + 2 <= len(values):
    width, height = values[at], values[at + 1]
    pixels = values[at + 2:at + 2 + width * height]
    at += 2 + width * height
    if (width, height) != (16, 16):
        continue
    worst = 0
    for i, argb in enumerate(pixels):
        # ARGB in each cardinal; the picture is R, G, B, A bytes.
        seen = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, (argb >> 24) & 255)
        wanted = picture[4 * i:4 * i + 4]
        # A clear pixel's colour does not show.
        if seen[3] == 0 and wanted[3] == 0:
            continue
        worst = max(worst, max(abs(a - b) for a, b in zip(seen, wanted)))
    print(worst)
    sys.exit(0)
print("none")
