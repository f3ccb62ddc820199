#!/usr/bin/env bash
# The panel on GNOME's default session: GNOME Shell as a headless Wayland
# compositor with one virtual monitor, the panel under XWayland, and the
# AppIndicator extension as its tray. Run by run.sh as an ordinary user, in
# namespaces and a /tmp of its own, in a folder that holds the panel as "panel".
#   gnome-wayland_session.sh <folder>
set -euo pipefail
dir=$1
source "$dir/lib/session.bash"
source "$dir/lib/gnome.bash"

# XTest reaches only X clients, and the bar is the shell's own: the pointer
# is a remote desktop session's (mutter's RemoteDesktop; relative motion and
# buttons need no screen cast), pictures are the shell's screenshots. The
# shell serves those, and tells where its pointer is (Eval), to anyone only
# in its unsafe mode. The helper answers each line with "ok" once done:
#   move X Y | press BUTTON | release BUTTON | shot FILE
hand_py=$(cat <<'PY'
import sys
from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION)

def call(name, path, iface, method, args=None, reply=None):
    return bus.call_sync(name, path, iface, method, args,
                         GLib.VariantType(reply) if reply else None, 0, 5000, None)

def session(method, args=None):
    call("org.gnome.Mutter.RemoteDesktop", path, "org.gnome.Mutter.RemoteDesktop.Session", method, args)

def pointer():
    ok, out = call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                   GLib.Variant("(s)", ("global.get_pointer().slice(0, 2).join(' ')",)), "(bs)").unpack()
    return tuple(int(v) for v in out.strip('"').split()) if ok else None

path, = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
             "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, "(o)").unpack()
session("Start")
buttons = {"1": 0x110, "2": 0x112, "3": 0x111}
print("ready", flush=True)
for line in sys.stdin:
    word, *rest = line.split()
    if word == "move":
        # By the difference from where the pointer is: a remote desktop's
        # motion gets no acceleration.
        to = (int(rest[0]), int(rest[1]))
        at = pointer()
        if at is None:
            print("the shell tells no pointer position", flush=True)
            continue
        session("NotifyPointerMotionRelative", GLib.Variant("(dd)", (float(to[0] - at[0]), float(to[1] - at[1]))))
        for _ in range(100):
            if pointer() == to:
                break
            GLib.usleep(10000)
        else:
            print("the pointer is at %s, not %s" % (pointer(), to), flush=True)
            continue
    elif word in ("press", "release"):
        session("NotifyPointerButton", GLib.Variant("(ib)", (buttons[rest[0]], word == "press")))
    elif word == "shot":
        ok, _ = call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot",
                     "Screenshot", GLib.Variant("(bbs)", (False, False, rest[0])), "(bs)").unpack()
        if not ok:
            print("no screenshot", flush=True)
            continue
    print("ok", flush=True)
PY
)
start_hand() {
    coproc HAND { python3 -u -c "$hand_py" 2>>"$dir/hand.log"; }
    pids+=("$HAND_PID")
    local answer
    read -r -t 10 answer <&"${HAND[0]}" && [ "$answer" = ready ] || fail "no remote desktop session: $(cat "$dir/hand.log")"
}
hand() {
    local answer
    echo "$*" >&"${HAND[1]}"
    read -r -t 10 answer <&"${HAND[0]}" || fail "the remote desktop helper did not answer \"$*\": $(cat "$dir/hand.log")"
    [ "$answer" = ok ] || { echo "$answer" >&2; return 1; }
}
screenshot() { hand shot "$1"; }
rest() { hand move "$1" "$2" || fail "the pointer did not move to $1,$2"; }
click_with() {
    rest "$2" "$3"
    sleep 0.1
    hand press "$1"
    sleep 0.05
    hand release "$1"
}
click() { click_with 1 "$1" "$2"; }

gnome_folders
export XDG_SESSION_TYPE=wayland
start_buses
configure_shell

began=$(date +%s%3N)
gnome-shell --headless --wayland --virtual-monitor "${screen_w}x$screen_h" --unsafe-mode >"$dir/shell.log" 2>&1 &
pids+=("$!")
remote_desktop() { has_owner org.gnome.Shell && has_owner org.gnome.Mutter.RemoteDesktop; }
within 12000 remote_desktop || fail "GNOME Shell did not come up: $(tail -20 "$dir/shell.log")"
start_hand
within 12000 shell_ready || fail "GNOME Shell did not come up: $(tail -20 "$dir/shell.log")"
echo "GNOME Shell up in $(($(date +%s%3N) - began)) ms"
rest 5 $((screen_h - 5))

# The session's environment as GNOME hands it to programs: X clients find
# XWayland, which mutter put on :0, with its key.
xwayland() {
    local keys=("$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.*)
    [ -f "${keys[0]}" ] && [ -S /tmp/.X11-unix/X0 ] && [ -S "$XDG_RUNTIME_DIR/wayland-0" ] && XAUTHORITY=${keys[0]}
}
within 5000 xwayland || fail "no XWayland: $(tail -20 "$dir/shell.log")"
export DISPLAY=:0 XAUTHORITY WAYLAND_DISPLAY=wayland-0

run_checks
echo "PASS: GNOME Shell on Wayland (the panel under XWayland) with the AppIndicator extension"
