#!/usr/bin/python3
# Compares a picture of the panel taken from the screen with the background
# picture's rendition at the same scale, over the pixels the rendition covers
# fully (the panel's frame, which reaches all four edges and nothing else
# paints over). Prints the mean and largest difference per channel and the
# number of those pixels off by more than a quarter; fails past the limits.
# A panel drawn from a smaller picture enlarged, shifted by a pixel or not
# painted to its edges differs along every edge of the frame.
#   rendition_match.py <screen.png> <rendition.png>
import subprocess
import sys


def rgba(path):
    size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    data = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    return int(size[0]), int(size[1]), data


sw, sh, screen = rgba(sys.argv[1])
rw, rh, rendition = rgba(sys.argv[2])
if (sw, sh) != (rw, rh):
    print(f"sizes differ: screen {sw}x{sh}, rendition {rw}x{rh}")
    sys.exit(1)

counted = total = largest = off = 0
for i in range(0, len(rendition), 4):
    if rendition[i + 3] != 255:
        continue
    counted += 1
    for c in range(3):
        d = abs(screen[i + c] - rendition[i + c])
        total += d
        largest = max(largest, d)
        off += d > 64
mean = total / (3 * max(counted, 1))
print(f"{counted} opaque pixels: mean difference {mean:.2f}, largest {largest}, off by more than 64: {off}")
# Rounding of the two filters' sums differs by a step or two; the rendition
# at half the scale enlarged differs by 20 and more along the frame's edges.
if counted < sw * sh // 20 or mean > 1.0 or largest > 4:
    sys.exit(1)
