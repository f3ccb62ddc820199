#!/usr/bin/env bash
# Under Wine the settings menu's item switches the Run value on every click:
# rounds of gear, menu and item on a quiet machine, then as many with two
# busy loops beside the panel. Each round reads the registry through Wine,
# which takes seconds: the suite runs 10 and 10 (Q5_GEAR_ROUNDS=50 for the
# long run, about 15 minutes). Half the rounds click the item the moment the
# menu has its place, as a quick hand does, the others a moment later.
# A click that the menu did not take leaves the value as it was.
#   gear_clicks_under_wine.sh <Q5 Control Panel.exe> <build dir>
set -euo pipefail
app=$1
BUILD=$2

here=$(dirname "$0")
source "$here/lib/wine.bash"
source "$here/../program/lib/tray-menu.bash"
source "$here/lib/menus.bash"

value_name="Q5 Control Panel"
wine_run reg delete "$run_key" /v "$value_name" /f >/dev/null 2>&1 || true
start_panel_program "$app"
icon=none
expected="\"$(wine_run winepath -w "$app" 2>/dev/null | tr -d '\r')\" --login"
run_data() { run_value "$value_name" || true; }
is_on() { [ "$(run_data)" = "$expected" ]; }
is_off() { [ -z "$(run_data)" ]; }

# The menu's item: its upper half.
clicked_at=""
click_item_at_once() {
    local menu
    # Under Wine a menu's window is mapped before it has its place and size.
    within 3000 menu_still || return 1
    menu=$(menus | head -1)
    [ -n "$menu" ] || return 1
    clicked_at="window $menu $(menu_geometry)"
    xdotool mousemove $(($(attr "$menu" "Absolute upper-left X") + $(attr "$menu" Width) / 2)) \
        $(($(attr "$menu" "Absolute upper-left Y") + $(attr "$menu" Height) / 4)) click 1
}

rounds() {
    local lane=$1 want=on round
    for round in $(seq 1 "${Q5_GEAR_ROUNDS:-10}"); do
        xdotool mousemove --window "$main" 422 62
        sleep 0.15
        xdotool click 1
        within 5000 menu_shown || fail "$lane, round $round: the gear showed no menu"
        if [ $((round % 2)) -eq 1 ]; then
            click_item_at_once || fail "$lane, round $round: the menu went before it was clicked"
        else
            choose 1
        fi
        within 5000 no_menu || fail "$lane, round $round: the menu stayed after its item was clicked"
        within 3000 "is_$want" || fail "$lane, round $round: switching $want left the Run value as '$(run_data)'" \
            "(clicked at $clicked_at; the program's windows now: $(for w in $(xdotool search --pid "$pid"); do echo "$w $(attr "$w" "Map State") $(position "$w") $(attr "$w" Width)x$(attr "$w" Height);"; done))"
        clicked_at=""
        [ $want = on ] && want=off || want=on
    done
}

rounds "quiet"
for n in 1 2; do
    (while :; do :; done) &
    pids+=($!)
done
rounds "with two busy loops"
check_no_faults
