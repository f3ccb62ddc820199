#!/usr/bin/env bash
# The Windows panel's tray icon under Wine follows the taskbar's theme, as
# the user's Personalize key holds it: the dark emblem on a light taskbar, the
# light one on a dark taskbar, and on a taskbar the key says nothing of (as
# before Windows 10 1903, and in a fresh Wine prefix), which is dark. The
# panel starts on a light taskbar; each switch after is broadcast as Windows
# broadcasts it, a setting change naming "ImmersiveColorSet" to every
# top-level window, by a small Windows program built here. The picture is
# read from the screen, where Wine's own tray window draws it. The user's
# setting in the prefix is put back at the end.
#   tray_theme_under_wine.sh <Q5 Control Panel.exe> <build dir>
set -euo pipefail
app=$1
BUILD=$2

here=$(dirname "$0")
source "$here/lib/wine.bash"

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
# The setting as reg shows it (0x1, 0x0), or nothing where there is none.
setting() {
    { wine_run reg query "$key" /v SystemUsesLightTheme 2>/dev/null || true; } | tr -d '\r' |
        sed -n 's/^ *SystemUsesLightTheme *REG_DWORD *//p'
}
set_setting() {
    local want=""
    if [ "$1" = none ]; then
        wine_run reg delete "$key" /v SystemUsesLightTheme /f >/dev/null 2>&1 || true
    else
        wine_run reg add "$key" /v SystemUsesLightTheme /t REG_DWORD /d "$1" /f >/dev/null 2>&1
        want=0x$1
    fi
    [ "$(setting)" = "$want" ] || fail "the setting could not be made $1"
}
# A fresh prefix has neither the key nor the value.
had_key=yes
wine_run reg query "$key" >/dev/null 2>&1 || had_key=""
before=$(setting)
put_back() {
    if [ -z "$had_key" ]; then
        wine_run reg delete "$key" /f >/dev/null 2>&1 || true
    elif [ -z "$before" ]; then
        wine_run reg delete "$key" /v SystemUsesLightTheme /f >/dev/null 2>&1 || true
    else
        wine_run reg add "$key" /v SystemUsesLightTheme /t REG_DWORD /d $((before)) /f >/dev/null 2>&1 || true
    fi
}
trap 'put_back; wine_cleanup' EXIT

cat >"$work/broadcast.c" <<'EOF'
/* What Windows sends when the user switches between light and dark. */
#include <windows.h>

int main(void)
{
    DWORD_PTR answer = 0;
    return !SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, (LPARAM)L"ImmersiveColorSet",
                                SMTO_ABORTIFHUNG, 5000, &answer);
}
EOF
x86_64-w64-mingw32-gcc-posix -o "$work/broadcast.exe" "$work/broadcast.c" -luser32 ||
    fail "the broadcasting program did not build"

set_setting 1
start_panel_program "$app"
tray=""
find_tray() { tray=$(xdotool search --onlyvisible --name "^Wine System Tray$" 2>/dev/null | head -1); [ -n "$tray" ]; }
within 10000 find_tray || fail "no tray window with the icon"

# The icon's cell, the first in Wine's tray, counted by the grey levels the
# pictures are painted in: the near-black of the emblem for a light taskbar
# (and of the two-tone one's disc), the light grey of the one for a dark
# taskbar, and the near-white of the two-tone one's ring and mark. Only
# these opaque levels say which picture it is: Wine's tray draws a new
# picture over the old one without clearing it, so the soft edges darken
# with every change. Measured here: the emblem for a light taskbar 91, 3
# and 2 pixels; for a dark one 0, 90 and 3; the two-tone one 118, 4 and 34.
tones() {
    import -window root -crop "20x20+$(attr "$tray" "Absolute upper-left X")+$(attr "$tray" "Absolute upper-left Y")" \
        -colorspace gray -depth 8 gray:- 2>/dev/null | od -An -v -tu1 |
        awk '{ for (i = 1; i <= NF; i++) {
                   if ($i >= 20 && $i <= 24) black++
                   else if ($i >= 234 && $i <= 238) grey++
                   else if ($i >= 240 && $i <= 244) white++ } }
             END { print black + 0, grey + 0, white + 0 }'
}
shows() {
    local black grey white
    read -r black grey white <<<"$(tones)"
    case $1 in
        light) [ "$black" -ge 60 ] && [ "$grey" -le 15 ] && [ "$white" -le 15 ] ;;
        dark) [ "$black" -le 15 ] && [ "$grey" -ge 60 ] && [ "$white" -le 15 ] ;;
    esac
}
within 5000 shows light || fail "on a light taskbar the tray shows (near-black, light grey, near-white) $(tones), not the dark emblem"

# Each switch in turn; the taskbar is dark where the key says nothing.
for step in "none dark" "1 light" "0 dark"; do
    set -- $step
    set_setting "$1"
    wine_run "$work/broadcast.exe" >/dev/null 2>&1 || fail "the broadcast of the switch to $1 failed"
    within 3000 shows "$2" ||
        fail "after the switch to $1 the tray shows (near-black, light grey, near-white) $(tones), not the emblem for a $2 taskbar"
done

check_no_faults
