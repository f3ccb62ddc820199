#!/usr/bin/env bash
# The Windows panel's settings menu under Wine in an English and a Chinese
# locale: the menu speaks the locale's language and shows its whole item.
# The menu is sized in the face its item is drawn in: the design's six
# ideographs at the item's text height (14) are 58 px in the embedded face.
# Measured in the framework's face, which has no Chinese here, they counted
# as nothing and the menu was 48 px wide, showing "开…".
#   menu_language_under_wine.sh <Q5 Control Panel.exe> <build dir>
set -euo pipefail
app=$1
BUILD=$2

here=$(dirname "$0")
source "$here/lib/wine.bash"

# Wine takes the user's language from the Unix locale, which must be compiled
# for it to count: made once into the build folder, the system's left alone.
locales=$(realpath "$BUILD")/test-locales
if [ ! -d "$locales/zh_CN.UTF-8" ]; then
    mkdir -p "$locales"
    localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8" >/dev/null 2>&1 ||
        [ -d "$locales/zh_CN.UTF-8" ] || fail "could not compile the zh_CN.UTF-8 locale"
fi
export LOCPATH=$locales

# The menu's window: the largest of the program's other windows (its drop
# shadow is made of windows of its own).
menu_window() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
        [ "$w" != "$main" ] && echo "$(($(attr "$w" Width 2>/dev/null || echo 0) * $(attr "$w" Height 2>/dev/null || echo 0))) $w"
    done 2>/dev/null | sort -rn | head -1 | cut -d' ' -f2
}
menu_shown() { [ -n "$(menu_window)" ]; }

mkdir -p "$BUILD/screenshots"
declare -A width
for lang in C.UTF-8 zh_CN.UTF-8; do
    export LANG=$lang
    start_panel_program "$app" "the program in $lang"
    sleep 1
    xdotool mousemove --window "$main" 422 62
    sleep 0.1
    xdotool click 1
    within 5000 menu_shown || fail "$lang: the gear showed no menu"
    sleep 0.5
    menu=$(menu_window)
    width[$lang]=$(attr "$menu" Width)
    height=$(attr "$menu" Height)
    import -window root -crop "${width[$lang]}x$height+$(attr "$menu" "Absolute upper-left X")+$(attr "$menu" "Absolute upper-left Y")" \
        "$BUILD/screenshots/settings-menu-wine-${lang%%.*}.png"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    gone() { ! xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; }
    within 10000 gone || fail "$lang: the panel's windows stayed"
done

# Whole: the text's width, the icon column and margin (twice the item's
# height) and the border (2 a side).
item=$((height - 4))
[ "${width[zh_CN.UTF-8]}" -ge $((58 + 2 * item + 4)) ] ||
    fail "the Chinese menu is ${width[zh_CN.UTF-8]} px wide: too narrow for its item"
[ "${width[C.UTF-8]}" != "${width[zh_CN.UTF-8]}" ] ||
    fail "the menu is ${width[C.UTF-8]} px wide in either locale: its language did not follow the locale"
check_no_faults
echo "ok (menus ${width[C.UTF-8]} and ${width[zh_CN.UTF-8]} px wide)"
