#!/usr/bin/env bash
# The desktop lanes: the built panel on the desktops people run, each in a
# session of its own. sway (Wayland, waybar as its tray) refuses to run as
# root, and a root GNOME session is marked as such on screen, so as root
# each session runs as a throwaway user made for it and removed afterwards.
#   tests/desktop/run.sh <app binary> [lane ...]
# Lanes: sway, xfce, gnome-x11, gnome-wayland, plasma (default: all of them). Each
# is <lane>_session.sh beside this script.
set -euo pipefail
app=$1
shift
lanes=("$@")
[ ${#lanes[@]} -gt 0 ] || lanes=(sway xfce gnome-x11 gnome-wayland plasma)
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$app" ] || { echo "no panel at $app" >&2; exit 1; }

dir=""
user=""
cleanup() {
    if [ -n "$user" ]; then
        pkill -KILL -u "$user" 2>/dev/null || true
        sleep 0.2
        userdel "$user" 2>/dev/null || true
    fi
    if [ -n "$dir" ]; then
        # Q5_KEEP=FOLDER keeps each session's files: logs and screenshots.
        if [ -n "${Q5_KEEP:-}" ]; then mkdir -p "$Q5_KEEP" && cp -r "$dir" "$Q5_KEEP/"; fi
        rm -rf "$dir"
    fi
    dir="" user=""
}
trap cleanup EXIT

# The session's folder holds the panel and the scripts, so that the user can
# reach them wherever this checkout is.
prepare() {
    dir=$(mktemp -d "/tmp/q5-$1-XXXXXX")
    cp "$app" "$dir/panel"
    cp "$here/$1_session.sh" "$dir/"
    cp -r "$here/lib" "$dir/"
    mkdir -p "$dir/program/lib"
    cp "$here/../program/lib/x11-checks.bash" "$here/../program/lib/wm_tree.py" "$dir/program/lib/"
    # What an install adds for the desktop to know the program by.
    mkdir -p "$dir/identity"
    cp "$here/../../packaging/com.velmora.q5controlpanel.desktop.in" "$dir/identity/"
    cp -r "$here/../../img_Source/icons" "$dir/identity/"
    if [ "$1" = sway ]; then
        wayland-scanner client-header "$here/pointer/virtual-pointer.xml" "$dir/virtual-pointer-client.h"
        wayland-scanner private-code "$here/pointer/virtual-pointer.xml" "$dir/virtual-pointer.c"
        cc -Wall -Wextra -O1 -I"$dir" -o "$dir/pointer" "$here/pointer/pointer.c" "$dir/virtual-pointer.c" -lwayland-client
    fi
    chmod 700 "$dir"
    if [ "$(id -u)" -eq 0 ]; then
        user=q5desk$$
        useradd --no-create-home --home-dir "$dir" --shell /bin/bash "$user"
        chown -R "$user": "$dir"
    fi
}

# Runs a session script as the session's user, with a clean environment.
as_user() {
    if [ -n "$user" ]; then
        runuser -u "$user" -- env -i PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
    else
        env -i PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
    fi
}

# GNOME's Wayland session: mutter puts XWayland on displays :0 and :1 with no
# way to choose, so that session gets mount and network namespaces of its
# own. A /tmp of its own holds X's socket folder and lock files, the network
# namespace the abstract sockets; the session's folder, itself under /tmp, is
# bound back in at its own path.
in_own_tmp() {
    [ -n "$user" ] || { echo "the gnome-wayland lane needs root, for namespaces of its own" >&2; exit 1; }
    unshare -mn --propagation private bash -euo pipefail -c '
        exec 9<"$1"
        mount -t tmpfs -o mode=1777 tmpfs /tmp
        mkdir -p "$1"
        mount --no-canonicalize --bind /proc/self/fd/9 "$1"
        exec 9<&-
        mkdir -m 1777 /tmp/.X11-unix
        shift
        exec "$@"' in_own_tmp "$dir" runuser -u "$user" -- env -i PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}

for lane in "${lanes[@]}"; do
    [ -f "$here/${lane}_session.sh" ] || { echo "no desktop lane \"$lane\"" >&2; exit 1; }
    start=$(date +%s)
    echo "--- desktop lane: $lane"
    prepare "$lane"
    case $lane in
        gnome-wayland) in_own_tmp bash "$dir/${lane}_session.sh" "$dir" ;;
        *) as_user bash "$dir/${lane}_session.sh" "$dir" ;;
    esac
    echo "--- desktop lane $lane passed in $(($(date +%s) - start)) s"
    cleanup
done
