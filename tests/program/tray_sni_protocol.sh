#!/usr/bin/env bash
# The panel's StatusNotifierItem and its menu as a tray host meets them on
# the session bus: the item's properties, a layout of exactly "Show" and
# "Exit", clicks and Activate doing what the menu does, ContextMenu pointing
# the host to that menu, errors for calls
# that make no sense (and the panel carrying on), and no item left behind
# once the program has ended.
#   tray_sni_protocol.sh <app binary> <build dir>
set -euo pipefail
app=$1

source "$(dirname "$0")/lib/scratch.bash"
pid=""

source "$(dirname "$0")/lib/x11-checks.bash"
source "$(dirname "$0")/lib/sni.bash"

start_session_bus
start_watcher
start_host

# The user's runtime folder, where the panel keeps the icon theme folder it
# names to hosts.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

start_panel
within 5000 item_registered || fail "the item was not registered: $(registered_items)"
no_xembed_icon || fail "an XEmbed icon besides the item"
item=$(item_name)

# --- the item's properties
item_prop() {
    bus_call --dest "$item" --object-path /StatusNotifierItem \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"
}
while read -r name expected; do
    expected=${expected//WORK/$work}
    got=$(item_prop "$name")
    [ "$got" = "$expected" ] || fail "item property $name: $got, not $expected"
done <<'TABLE'
Id (<'Q5 Control Panel'>,)
Title (<'Q5 Control Panel'>,)
Category (<'Hardware'>,)
Status (<'Active'>,)
IconName (<'com.velmora.q5controlpanel-symbolic'>,)
IconThemePath (<'WORK/runtime/q5-control-panel/icons'>,)
ItemIsMenu (<true>,)
Menu (<objectpath '/MenuBar'>,)
TABLE
item_prop ToolTip | grep -q "'Q5 Control Panel'" || fail "tool tip: $(item_prop ToolTip)"

# The named icon is there for a host to find, as a file outside any theme
# and in the theme's scalable folder: the embedded symbolic picture.
symbolic=$(dirname "$0")/../../img_Source/svg_TrayIconSymbolic.svg
for found in "" hicolor/scalable/apps/; do
    cmp -s "$symbolic" "$work/runtime/q5-control-panel/icons/${found}com.velmora.q5controlpanel-symbolic.svg" ||
        fail "the symbolic icon is not in the theme folder${found:+ under $found}"
done

# The pictures: squares of 16 to 64 pixels, four bytes a pixel, and the
# emblem's dark disc: a good part of each picture opaque and dark, seen as
# A, R, G, B.
item_prop IconPixmap | python3 -c '
import re, sys
text = sys.stdin.read()
found = re.findall(r"\((\d+), (\d+), \[(?:byte )?([^\]]*)\]\)", text)
sizes = [int(w) for w, h, _ in found]
assert sizes == [16, 22, 24, 32, 48, 64], sizes
for w, h, data in found:
    w, h = int(w), int(h)
    pixels = [int(b, 16) for b in data.split(", ")]
    assert w == h and len(pixels) == w * h * 4, (w, h, len(pixels))
    dark = sum(1 for i in range(0, len(pixels), 4)
               if pixels[i] >= 0xC0 and max(pixels[i + 1:i + 4]) < 0x40)
    assert dark > w * h // 6, (w, dark)
' || fail "the icon pictures are not as they should be"

# --- the menu's properties and layout
menu_call() {
    bus_call --dest "$item" --object-path /MenuBar --method "com.canonical.dbusmenu.$1" -- "${@:2}"
}
menu_prop() {
    bus_call --dest "$item" --object-path /MenuBar --method org.freedesktop.DBus.Properties.Get \
        com.canonical.dbusmenu "$1"
}
[ "$(menu_prop Version)" = "(<uint32 3>,)" ] || fail "menu version: $(menu_prop Version)"
[ "$(menu_prop Status)" = "(<'normal'>,)" ] || fail "menu status: $(menu_prop Status)"
[ "$(menu_prop TextDirection)" = "(<'ltr'>,)" ] || fail "menu text direction: $(menu_prop TextDirection)"

layout=$(menu_call GetLayout 0 -1 '@as []')
labels=$(grep -o "'label': <'[^']*'>" <<<"$layout" | tr '\n' ' ' || true)
[ "$labels" = "'label': <'Show'> 'label': <'Exit'> " ] || fail "menu labels: $layout"
[ "$(grep -o "'enabled': <true>" <<<"$layout" | wc -l || true)" -eq 2 ] || fail "not both items enabled: $layout"
if grep -q "toggle-state\|'enabled': <false>\|'visible': <false>" <<<"$layout"; then
    fail "an item ticked, disabled or hidden: $layout"
fi
grep -q '\[<(1, {[^}]*}, @av \[\])>, <(2, {[^}]*}, @av \[\])>\]' <<<"$layout" || fail "items 1 and 2 not in that order: $layout"

group=$(menu_call GetGroupProperties '[1, 2]' "['label']")
[ "$group" = "([(1, {'label': <'Show'>}), (2, {'label': <'Exit'>})],)" ] || fail "group properties: $group"
[ "$(menu_call GetProperty 2 label)" = "(<'Exit'>,)" ] || fail "GetProperty: $(menu_call GetProperty 2 label)"
[ "$(menu_call AboutToShow 0)" = "(false,)" ] || fail "AboutToShow: $(menu_call AboutToShow 0)"
# Groups: the ids that are not there come back, the others are taken.
out=$(menu_call AboutToShowGroup '[1, 7]') && [ "$out" = "(@ai [], [7])" ] || fail "AboutToShowGroup: $out"
out=$(menu_call EventGroup "[(1, 'hovered', <0>, 0), (9, 'clicked', <0>, 0)]") && [ "$out" = "([9],)" ] || fail "EventGroup: $out"
out=$(menu_call EventGroup "[(9, 'clicked', <0>, 0)]") && fail "no error for a group of unknown items: $out"

# --- "Show" by a click event, and by Activate
click_item() { menu_call Event "$1" clicked '<0>' 0 >/dev/null || fail "Event $1 clicked failed"; }

close_panel
within 3000 unmapped "$main" || fail "close did not hide the panel"
click_item 1
within 2000 viewable "$main" || fail "Show (clicked) did not bring back the hidden panel"

minimise_panel
within 3000 iconic "$main" || fail "min did not minimise the panel"
click_item 1
within 2000 normal "$main" || fail "Show (clicked) did not restore the minimised panel ($(wm_state "$main"))"

close_panel
within 3000 unmapped "$main" || fail "close did not hide the panel"
# A host may hand over an activation token first, as Plasma does on a click.
out=$(bus_call --dest "$item" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.ProvideXdgActivationToken "q5-test-token") || fail "the token was refused: $out"
bus_call --dest "$item" --object-path /StatusNotifierItem --method org.kde.StatusNotifierItem.Activate 0 0 \
    >/dev/null || fail "Activate failed"
within 2000 viewable "$main" || fail "Activate did not bring back the hidden panel"

# --- ContextMenu: the menu is the exported one, which the host draws
out=$(bus_call --dest "$item" --object-path /StatusNotifierItem --method org.kde.StatusNotifierItem.ContextMenu 300 200) &&
    fail "ContextMenu answered $out"
grep -q "org.freedesktop.DBus.Error.NotSupported" <<<"$out" || fail "ContextMenu: $out"

# --- calls a confused host might make: each answered with an error
send() { dbus-send --session --print-reply --reply-timeout=3000 --dest="$item" "$@" 2>&1; }
while IFS='|' read -r what path method args; do
    # shellcheck disable=SC2086
    out=$(send "$path" "$method" $args) && fail "no error for $what: $out"
    grep -q "^Error " <<<"$out" || fail "$what: $out"
done <<'TABLE'
unknown item clicked|/MenuBar|com.canonical.dbusmenu.Event|int32:99 string:clicked variant:int32:0 uint32:0
unknown event|/MenuBar|com.canonical.dbusmenu.Event|int32:1 string:pressed variant:int32:0 uint32:0
arguments missing|/MenuBar|com.canonical.dbusmenu.Event|string:clicked
arguments of the wrong type|/MenuBar|com.canonical.dbusmenu.GetLayout|string:0 int32:-1
layout of an unknown item|/MenuBar|com.canonical.dbusmenu.GetLayout|int32:5 int32:-1 array:string:
property of an unknown item|/MenuBar|com.canonical.dbusmenu.GetProperty|int32:9 string:label
AboutToShow of an unknown item|/MenuBar|com.canonical.dbusmenu.AboutToShow|int32:-4
unknown method|/MenuBar|com.canonical.dbusmenu.Explode|
Activate without its position|/StatusNotifierItem|org.kde.StatusNotifierItem.Activate|
a token of the wrong type|/StatusNotifierItem|org.kde.StatusNotifierItem.ProvideXdgActivationToken|int32:7
TABLE
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the program ended"
viewable "$main" || fail "the panel went away"
item_registered || fail "the item went away"
[ "$(menu_call GetLayout 0 -1 '@as []')" = "$layout" ] || fail "the layout changed"

# --- "Exit" by a click event: exit code 0, and the watcher lists no item
click_item 2
check_exits_cleanly "Exit (clicked)"
within 3000 item_unregistered || fail "the watcher still lists the item: $(registered_items)"
check_no_faults
echo "tray item on the bus: ok"
