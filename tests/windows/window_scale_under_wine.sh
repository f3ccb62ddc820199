#!/usr/bin/env bash
# The Windows panel under Wine at the system's DPI (LogPixels, which the
# display settings write): at 96, 144 and 192 dots per inch the window is 580
# by 300 times the DPI over 96 in device pixels, centred, and its frame on
# screen is the background picture's rendition at that scale, pixel for
# pixel. The pictures are left in the build's screenshots folder.
#   window_scale_under_wine.sh <Q5 Control Panel.exe> <build dir>
set -euo pipefail
app=$1
BUILD=$2

here=$(dirname "$0")
source "$here/lib/wine.bash"
renditions=$BUILD/renditions
shots=$BUILD/screenshots
mkdir -p "$shots"

# The prefix is shared with the other tests: its DPI is put back.
desktop_key='HKCU\Control Panel\Desktop'
saved=$( (wine_run reg query "$desktop_key" /v LogPixels 2>/dev/null || true) | tr -d '\r' | sed -n 's/^ *LogPixels *REG_DWORD *//p')
restore_dpi() {
    if [ -n "$saved" ]; then
        wine_run reg add "$desktop_key" /v LogPixels /t REG_DWORD /d "$((saved))" /f >/dev/null 2>&1 || true
    else
        wine_run reg delete "$desktop_key" /v LogPixels /f >/dev/null 2>&1 || true
    fi
    wine_cleanup
}
trap restore_dpi EXIT

near() { [ $(($1 - $2)) -ge -1 ] && [ $(($1 - $2)) -le 1 ]; }
window=""
find_window() { # the panel's window, width $1, on screen
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
        if [ "$(attr "$w" Width)" = "$1" ] && viewable "$w"; then window=$w; return 0; fi
    done
    return 1
}

for entry in "96 1" "144 1.5" "192 2"; do
    read -r dpi scale <<<"$entry"
    wine_run reg add "$desktop_key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    width=$(python3 -c "print(round(580 * $scale))")
    height=$(python3 -c "print(round(300 * $scale))")

    "$wine_sh" "$app" >"$work/app.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    within 20000 find_window "$width" ||
        fail "at $dpi DPI no ${width}-wide window: $(for w in $(xdotool search --pid "$pid" 2>/dev/null); do echo -n "$(attr "$w" Width)x$(attr "$w" Height) "; done)"
    sleep 1
    [ "$(attr "$window" Height)" = "$height" ] || fail "at $dpi DPI the window is ${width}x$(attr "$window" Height), not ${width}x${height}"
    x=$(attr "$window" "Absolute upper-left X")
    y=$(attr "$window" "Absolute upper-left Y")
    near "$x" $(((1280 - width) / 2)) && near "$y" $(((800 - height) / 2)) || fail "at $dpi DPI not centred: $x,$y"

    case $scale in
        1) reference=$renditions/img_Background_1x.png ;;
        2) reference=$renditions/img_Background_2x.png ;;
        *) reference=$work/reference-$dpi.png
            /usr/bin/convert "$renditions/img_Background_2x.png" -scale "${width}x${height}!" "$reference" ;;
    esac
    shot=$shots/panel-under-wine-at-$dpi-dpi.png
    import -window root -crop "${width}x${height}+$x+$y" +repage "$shot"
    python3 "$here/../program/lib/rendition_match.py" "$shot" "$reference" ||
        fail "at $dpi DPI the frame is not the rendition's (screen: $shot)"

    kill "$pid"
    wait "$pid" 2>/dev/null || true
done
echo "ok"
