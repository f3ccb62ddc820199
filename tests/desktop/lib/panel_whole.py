#!/usr/bin/env python3
"""Whether the panel shows whole on a screenshot, as a person sees it.

  panel_whole.py SCREEN X Y DESKTOP [BAND]

The panel's window of 580x300 stands at X,Y of the screenshot; DESKTOP is
the desktop's colour (RRGGBB) as the compositor paints it. Prints "whole"
when the desktop shows at the panel's four rounded corners and nowhere on
its body inside the frame; with BAND, also nothing of the window manager's
(title bar, border, shadow) in a band of that many pixels all round.
Otherwise prints what is wrong.
"""
import subprocess
import sys


def main(screen, x, y, desktop, band=0):
    width, height = 580 + 2 * band, 300 + 2 * band
    data = subprocess.run(
        ["convert", screen, "-crop", f"{width}x{height}+{x - band}+{y - band}", "+repage", "-depth", "8", "rgb:-"],
        capture_output=True, check=True).stdout
    if len(data) != width * height * 3:
        return "the panel is not wholly on the screen"
    bg = bytes.fromhex(desktop)

    def at(px, py):
        i = ((py + band) * width + px + band) * 3
        return data[i:i + 3]

    around = [(px, py) for px in range(-band, 580 + band, 2) for py in range(-band, 300 + band, 2)
              if not (0 <= px < 580 and 0 <= py < 300)]
    framed = [(px, py) for px, py in around if at(px, py) != bg]
    if framed:
        px, py = framed[0]
        return "something around the panel: #%s at %d,%d and %d more points" % (
            at(px, py).hex(), px, py, len(framed) - 1)
    corners = [at(px, py) for px, py in ((2, 2), (577, 2), (2, 297), (577, 297))]
    if any(c != bg for c in corners):
        return "corners not transparent: %s" % [c.hex() for c in corners]
    holes = sum(1 for py in range(60, 241, 5) for px in range(110, 471, 5) if at(px, py) == bg)
    return "not painted whole: %d holes" % holes if holes else "whole"


if __name__ == "__main__":
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    print(main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], *map(int, sys.argv[5:6])))
