#!/usr/bin/env bash
# The desktop changing under a running panel, on a private session bus. No
# watcher and no tray host: no icon, and close minimises. A watcher with no
# host to draw items: still no icon. A tray (watcher and host, which come and
# go together as in desktops' own trays) started later: the item is
# registered, close hides. The tray gone while the panel is hidden, with
# nothing else to bring it back: the panel comes back by itself. The tray
# restarted: the item is registered again. The tray gone with an XEmbed host
# there: the XEmbed icon, until a tray returns. Never two icons at once. The
# process killed: the watcher drops the item. The session bus gone: the
# XEmbed icon takes over.
#   tray_sni_desktop.sh <app binary> <build dir>
set -euo pipefail
app=$1

source "$(dirname "$0")/lib/scratch.bash"
pid=""

source "$(dirname "$0")/lib/x11-checks.bash"
source "$(dirname "$0")/lib/sni.bash"

start_session_bus

start_panel
start_one_icon_watch

# With nothing to bring it back, close minimises the panel; then restored.
close_minimises() {
    close_panel
    within 3000 iconic "$main" || fail "close did not minimise the panel $1"
    xdotool windowactivate "$main" 2>/dev/null || true
    within 3000 normal "$main" || fail "the panel could not be restored"
}

# --- neither a watcher nor a tray host: no icon, close minimises
sleep 0.5
no_xembed_icon || fail "an XEmbed icon without a tray host"
close_minimises "without any tray"

start_tray() { start_watcher && start_host; }
stop_tray() { stop_host && stop_watcher; }

# --- a watcher with no host: nothing would draw the item
start_watcher
sleep 0.5
item_unregistered || fail "the item was registered with no host to draw it"
close_minimises "with no host to draw its item"

# --- a host arrives
start_host
within 5000 item_registered || fail "the item was not registered once a host came"
close_panel
within 3000 unmapped "$main" || fail "close did not hide the panel with the item registered"

# --- the tray gone while the panel is hidden: it comes back by itself
stop_tray
within 3000 viewable "$main" || fail "the hidden panel did not come back when the tray went"
no_xembed_icon || fail "an XEmbed icon without a tray host"

# --- the tray back, then restarted: registered again each time
start_tray
within 5000 item_registered || fail "the item was not registered with the returning tray"
stop_tray
start_tray
within 5000 item_registered || fail "the item was not registered with the restarted tray"
viewable "$main" || fail "the panel left the screen"

# --- an XEmbed host, then the tray gone: the XEmbed icon takes over
start_trayer
sleep 0.5
no_xembed_icon || fail "an XEmbed icon while the item is registered"
stop_tray
within 3000 has_xembed_icon || fail "no XEmbed icon once the tray went"
[ "$(xembed_icons | wc -l)" -eq 1 ] || fail "more than one XEmbed icon"
close_panel
within 3000 unmapped "$main" || fail "close did not hide the panel with the XEmbed icon there"
sleep 0.5
unmapped "$main" || fail "the panel came back although the XEmbed icon could bring it back"

# --- the tray back: the item again, the XEmbed icon gone
start_tray
within 5000 item_registered || fail "the item was not registered once the tray came back"
within 3000 no_xembed_icon || fail "the XEmbed icon stayed beside the item"
unmapped "$main" || fail "the hidden panel came back on its own"
bus_call --dest "$(item_name)" --object-path /MenuBar --method com.canonical.dbusmenu.Event 1 clicked '<0>' 0 \
    >/dev/null || fail "Show could not be clicked"
within 2000 viewable "$main" || fail "Show did not bring the panel back"
check_one_icon_watch

# --- killed outright: the watcher drops the item with the connection
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
within 3000 item_unregistered || fail "the watcher still lists the item of a killed panel: $(registered_items)"

# --- the session bus itself gone, the panel hidden: the XEmbed icon takes over
start_panel "the second time"
within 5000 item_registered || fail "the item was not registered the second time"
no_xembed_icon || fail "an XEmbed icon while the item is registered"
close_panel
within 3000 unmapped "$main" || fail "close did not hide the panel"
kill "$bus_pid"
within 3000 has_xembed_icon || fail "no XEmbed icon once the session bus went"
sleep 0.5
unmapped "$main" || fail "the panel came back although the XEmbed icon could bring it back"
kill -0 "$pid" 2>/dev/null || fail "the program ended with the bus"
echo "tray on a changing desktop: ok"
