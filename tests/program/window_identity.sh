#!/usr/bin/env bash
# The window's identity, as desktops read it: its _NET_WM_ICON holds the
# program's icon in several sizes, each the committed icon of that size, and
# its WM_CLASS is what the desktop entry's StartupWMClass names.
#   window_identity.sh <program> <build dir>
set -euo pipefail
app=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
touch "$work/app.log"
source "$(dirname "$0")/lib/x11-checks.bash"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
resources=$(cache_value Q5_RESOURCE_DIR)
sources=$(cache_value CMAKE_HOME_DIRECTORY)
[ -d "$resources/icons" ] && [ -d "$sources" ] || fail "cannot read the source and resource folders from $build/CMakeCache.txt"

XDG_CONFIG_HOME=$work/config "$app" >"$work/app.log" 2>&1 &
pid=$!
main=""
find_main() { main=$(panel_window) && viewable "$main"; }
within 10000 find_main || fail "no panel window"

# The class is the second of WM_CLASS's two strings.
class=$(xprop -id "$main" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p')
entry_class=$(sed -n 's/^StartupWMClass=//p' "$sources/packaging/com.velmora.q5controlpanel.desktop.in")
[ -n "$class" ] && [ "$class" = "$entry_class" ] ||
    fail "WM_CLASS is '$(xprop -id "$main" WM_CLASS)', the desktop entry's StartupWMClass '$entry_class'"

xprop -len 1000000 -id "$main" -notype -f _NET_WM_ICON 32c _NET_WM_ICON >"$work/icon.txt" ||
    fail "cannot read _NET_WM_ICON"
for n in 16 32 48 64; do
    convert "$resources/icons/${n}x$n.png" -depth 8 rgba:"$work/$n.rgba" || fail "cannot read the ${n} px icon"
done

# Each image in the property against the committed icon of its size. The
# panel decodes the PNGs into premultiplied pixels, as the framework keeps
# them, and hands over their straight colours, so the expected pixels make
# that same round trip, exactly as the framework rounds.
verdict=$(python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
text = open(os.path.join(work, "icon.txt")).read()
if "=" not in text:
    print("no _NET_WM_ICON on the window: " + text.strip())
    sys.exit()
values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
def round_trip(r, g, b, a):
    if a == 255:
        return a, r, g, b
    if a == 0:
        return 0, 0, 0, 0
    return (a,) + tuple(min(255, ((c * a + 0x7f) >> 8) * 255 // a) for c in (r, g, b))
images, i, problems = [], 0, []
while i + 2 <= len(values):
    w, h = values[i], values[i + 1]
    pixels = values[i + 2:i + 2 + w * h]
    i += 2 + w * h
    if len(pixels) != w * h:
        problems.append("image %dx%d cut short" % (w, h))
        break
    images.append((w, h))
    path = os.path.join(work, "%d.rgba" % w)
    if w != h or not os.path.exists(path):
        problems.append("an image of %dx%d, not one of the icon's sizes" % (w, h))
        continue
    data = open(path, "rb").read()
    differing, painted = 0, 0
    for k, argb in enumerate(pixels):
        got = (argb >> 24 & 255, argb >> 16 & 255, argb >> 8 & 255, argb & 255)
        differing += got != round_trip(*data[4 * k:4 * k + 4])
        painted += got[0] > 0
    if differing or painted == 0:
        problems.append("%d px: %d pixels differ from the icon's, %d painted" % (w, differing, painted))
sizes = sorted(w for w, _ in images)
if sizes != [16, 32, 48, 64]:
    problems.append("sizes %s, not 16, 32, 48 and 64" % sizes)
print("; ".join(problems) if problems else "ok " + " ".join("%dx%d" % s for s in images))
PY
)
[[ $verdict = ok* ]] || fail "_NET_WM_ICON: $verdict"
echo "_NET_WM_ICON: ${verdict#ok }; WM_CLASS class '$class'"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "ok"
