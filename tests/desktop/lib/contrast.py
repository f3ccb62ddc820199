#!/usr/bin/env python3
"""What a person sees of the tray icon in a bar, from screenshots.

  contrast.py box BEFORE AFTER X Y W H
      The box (x y w h, screen pixels) around what differs between two
      screenshots inside the region: where an icon appeared. Prints nothing
      when nothing differs.
  contrast.py icon IMAGE X Y W H
      In a region of a plain bar, the box around what is not the bar's
      colour (the region's commonest), and how legible it is: prints
      "X Y W H COUNT BEST BAR", or nothing when the bar is bare.
  contrast.py menu BEFORE AFTER X Y [light]
      The box (x y w h) around what a click at X,Y (an icon in a bar) brought
      on screen between two screenshots: a menu at least 30 px each way,
      left of X by no more than 300 px and below Y by no more than 200, not
      the icon itself (within 24 px of X,Y); with "light", only its light
      pixels (all channels from 0xe0), which leaves out a dark tooltip.
      Prints nothing when no such change is there.
  contrast.py legible IMAGE X Y W H [BAR]
      Within the region (the icon's box, a few pixels of bar around it),
      prints "COUNT BEST BAR": how many pixels reach 3:1 against the bar, the
      best ratio of any pixel, and the bar's colour (the region's commonest
      colour unless given as RRGGBB).

Contrast is WCAG's: (L1 + 0.05) / (L2 + 0.05) of the relative luminances.
"""
import collections
import subprocess
import sys


def pixels(path, x, y, w, h):
    raw = subprocess.run(
        ["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
        capture_output=True, check=True).stdout
    return [raw[i:i + 3] for i in range(0, len(raw), 3)]


def luminance(rgb):
    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def box(before, after, x, y, w, h):
    a, b = pixels(before, x, y, w, h), pixels(after, x, y, w, h)
    xs, ys = [], []
    for i, (p, q) in enumerate(zip(a, b)):
        if p != q:
            xs.append(i % w)
            ys.append(i // w)
    if xs:
        print(x + min(xs), y + min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def icon(image, x, y, w, h):
    region = pixels(image, x, y, w, h)
    ground = collections.Counter(region).most_common(1)[0][0]
    xs, ys = [], []
    for i, p in enumerate(region):
        if max(abs(a - b) for a, b in zip(p, ground)) > 8:
            xs.append(i % w)
            ys.append(i // w)
    if not xs:
        return
    bx, by = min(xs), min(ys)
    bw, bh = max(xs) - bx + 1, max(ys) - by + 1
    inside = [region[(by + j) * w + bx + i] for j in range(bh) for i in range(bw)]
    ratios = [ratio(p, ground) for p in inside]
    print(x + bx, y + by, bw, bh, sum(1 for r in ratios if r >= 3.0), "%.2f" % max(ratios), ground.hex())


def menu(before, after, ex, ey, light=False):
    width = int(subprocess.run(["identify", "-format", "%w", after], capture_output=True, check=True).stdout)
    a = subprocess.run(["convert", before, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    b = subprocess.run(["convert", after, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    xs, ys = [], []
    for i in range(0, min(len(a), len(b)), 3):
        if a[i:i + 3] == b[i:i + 3] or (light and min(b[i:i + 3]) < 0xe0):
            continue
        x, y = i // 3 % width, i // 3 // width
        if (abs(x - ex) > 24 or abs(y - ey) > 24) and x > ex - 300 and y < ey + 200:
            xs.append(x)
            ys.append(y)
    if xs and max(xs) - min(xs) >= 30 and max(ys) - min(ys) >= 30:
        print(min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys))


def legible(image, x, y, w, h, bar=None):
    region = pixels(image, x, y, w, h)
    ground = bytes.fromhex(bar) if bar else collections.Counter(region).most_common(1)[0][0]
    ratios = [ratio(p, ground) for p in region]
    print(sum(1 for r in ratios if r >= 3.0), "%.2f" % max(ratios), ground.hex())


if __name__ == "__main__":
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "box":
        box(args[0], args[1], *map(int, args[2:6]))
    elif mode == "icon":
        icon(args[0], *map(int, args[1:5]))
    elif mode == "menu":
        menu(args[0], args[1], int(args[2]), int(args[3]), args[4:5] == ["light"])
    elif mode == "legible":
        legible(args[0], *map(int, args[1:5]), *args[5:6])
    else:
        sys.exit(__doc__)
