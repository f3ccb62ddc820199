# Sourced by the Windows program tests: the scratch folder and the X11
# checks the Linux program tests use, Windows programs run under Wine in the
# build's own Wine prefix, and its registry.
#   BUILD: the Windows build folder.
source "$(dirname "${BASH_SOURCE[0]}")/../../program/lib/scratch.bash"
source "$(dirname "${BASH_SOURCE[0]}")/../../program/lib/x11-checks.bash"
export Q5_WINE_PREFIX_DIR=${Q5_WINE_PREFIX_DIR:-$(realpath "$BUILD")/wineprefix}
export WINEPREFIX=$Q5_WINE_PREFIX_DIR
# Wine's exception channel carries the programs' debug output, where the
# framework reports a failed assertion: check_no_faults reads it there.
export WINEDEBUG=${WINEDEBUG:--all,warn+seh}
# Runs through exec, so a program started in the background has $! as its pid.
wine_sh=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../../tools/windows/wine.sh")
wine_run() { "$wine_sh" "$@"; }

# The Windows programs' own end at exit: the test's programs, then Wine's
# helpers, so nothing of the prefix stays running.
wine_cleanup() {
    cleanup
    wineserver -k 2>/dev/null || true
}
trap wine_cleanup EXIT

# Starts a Windows program in the background ($pid, its output in
# $work/app.log) and waits for its panel window to be on screen ($main).
start_panel_program() {
    "$wine_sh" "$1" >"$work/app.log" 2>&1 &
    pid=$!
    pids+=($pid)
    main=""
    find_main() { main=$(panel_window) && viewable "$main"; }
    within 20000 find_main || fail "${2:-the program} showed no panel window"
}

run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
# The data of a value in the current user's Run key, or nothing.
run_value() {
    wine_run reg query "$run_key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"
}

# A pixel of the screen as #RRGGBB.
screen_pixel() {
    import -window root -depth 8 -crop "1x1+$1+$2" txt:- 2>/dev/null | sed -n 's/.*\(#[0-9A-F]\{6\}\).*/\1/p' | tail -1
}

# The docked tray icons: trayer's children that are viewable, smallest first.
tray_icons() {
    local w
    for w in $(xwininfo -tree -id "$1" | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
        viewable "$w" && [ "$(attr "$w" Width)" -le 64 ] && echo "$w"
    done
    return 0
}
