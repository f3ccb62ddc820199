#!/usr/bin/env bash
# The panel at the desktop's scale, as KDE Plasma, Xfce and i3 set it for X
# programs (Xft.dpi in the X resources): at 96, 120, 144 and 192 dots per
# inch the window is 580 by 300 times the scale in device pixels, centred,
# and its frame on screen is the background picture's rendition at that
# scale, pixel for pixel: painted to its edges, as sharp as the rendition;
# a drag moves it as far as the pointer went. A change while the panel runs
# is followed. The pictures are left in the build's screenshots folder.
#   window_scale.sh <program> <build dir>
set -euo pipefail
app=$1; build=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/x11-checks.bash"
renditions=$build/renditions
shots=$build/screenshots
mkdir -p "$shots"

# The display is shared with the other tests: its resources are put back.
xrdb -query >"$work/resources"
restore_resources() {
    if [ -s "$work/resources" ]; then xrdb -load "$work/resources"; else xprop -root -remove RESOURCE_MANAGER; fi
    cleanup
}
trap restore_resources EXIT

set_dpi() { xrdb -merge <<<"Xft.dpi: $1"; }

near() { [ $(($1 - $2)) -ge -1 ] && [ $(($1 - $2)) -le 1 ]; }
window=""
find_window() { # the panel's window, width $1
    for w in $(xdotool search --onlyvisible --pid "$pid" --name '^Q5 Control Panel$' 2>/dev/null || true); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "$WIDTH" = "$1" ]; then window=$w; return 0; fi
    done
    return 1
}

# Checks the window at scale $2 (dpi $1) and its frame against the rendition.
check_scale() {
    local dpi=$1 scale=$2 width height reference
    width=$(python3 -c "print(round(580 * $scale))")
    height=$(python3 -c "print(round(300 * $scale))")
    within 10000 find_window "$width" ||
        fail "at Xft.dpi $dpi: no ${width}-wide window: $(for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do echo -n "$(attr "$w" Width)x$(attr "$w" Height) "; done)"
    # Settled: the size and the place stay.
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" = "$width" ] && [ "$HEIGHT" = "$height" ] || fail "at Xft.dpi $dpi: ${WIDTH}x${HEIGHT}, not ${width}x${height}"
    # Centred, within the pixel that halving an odd size leaves.
    near "$X" $(((1280 - width) / 2)) && near "$Y" $(((800 - height) / 2)) || fail "at Xft.dpi $dpi: not centred: $X,$Y"

    case $scale in
        1) reference=$renditions/img_Background_1x.png ;;
        2) reference=$renditions/img_Background_2x.png ;;
        *) # ImageMagick's -scale: each pixel the premultiplied average of the area it covers.
            reference=$work/reference-$dpi.png
            /usr/bin/convert "$renditions/img_Background_2x.png" -scale "${width}x${height}!" "$reference" ;;
    esac
    import -window root -crop "${width}x${height}+$X+$Y" +repage "$shots/panel-at-$dpi-dpi.png"
    python3 "$here/lib/rendition_match.py" "$shots/panel-at-$dpi-dpi.png" "$reference" \
        || fail "at Xft.dpi $dpi the frame is not the rendition's (screen: $shots/panel-at-$dpi-dpi.png)"
}

# A drag on a bare point of the panel (16,150 at scale 1) moves the window
# by the distance dragged, in device pixels as the pointer goes.
check_drag() {
    local scale=$1 fromX fromY
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local startX=$X startY=$Y
    fromX=$(python3 -c "print(round(16 * $scale))")
    fromY=$(python3 -c "print(round(150 * $scale))")
    xdotool mousemove $((startX + fromX)) $((startY + fromY)) mousedown 1
    for step in 1 2 3 4; do
        xdotool mousemove $((startX + fromX + 40 * step / 4)) $((startY + fromY - 30 * step / 4))
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.3
    eval "$(xdotool getwindowgeometry --shell "$window")"
    near "$X" $((startX + 40)) && near "$Y" $((startY - 30)) ||
        fail "at scale $scale a drag by 40,-30 from $startX,$startY ended at $X,$Y"
}

for entry in "96 1" "120 1.25" "144 1.5" "192 2"; do
    read -r dpi scale <<<"$entry"
    set_dpi "$dpi"
    "$app" >"$work/app.log" 2>&1 &
    pid=$!; pids+=("$pid")
    window=""
    check_scale "$dpi" "$scale"
    if [ "$dpi" = 96 ]; then
        # Followed while running, there and back.
        set_dpi 192
        check_scale 192 2
        set_dpi 96
        check_scale 96 1
    fi
    check_drag "$scale"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    if grep -E "JUCE Assertion failure|Leaked objects" "$work/app.log"; then fail "leak or assertion"; fi
done
echo "ok"
