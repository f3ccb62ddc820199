#!/usr/bin/env bash
# The desktop lane's Wayland half: the built panel under sway and waybar. sway
# refuses to run as root, so as root the session runs as a throwaway user
# made for it and removed afterwards.
#   tests/desktop/run.sh <app binary>
set -euo pipefail
app=$1
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$app" ] || { echo "no panel at $app" >&2; exit 1; }

dir=$(mktemp -d /tmp/q5-desktop-XXXXXX)
user=""
cleanup() {
    if [ -n "$user" ]; then
        pkill -KILL -u "$user" 2>/dev/null || true
        sleep 0.2
    fi
    # Q5_KEEP=FOLDER keeps the session's files: logs and screenshots.
    if [ -n "${Q5_KEEP:-}" ]; then cp -r "$dir" "$Q5_KEEP"; fi
    [ -n "$user" ] && userdel "$user" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT

# The session's folder holds the panel and the scripts, so that the user can
# reach them wherever this checkout is.
cp "$app" "$dir/panel"
wayland-scanner client-header "$here/pointer/virtual-pointer.xml" "$dir/virtual-pointer-client.h"
wayland-scanner private-code "$here/pointer/virtual-pointer.xml" "$dir/virtual-pointer.c"
cc -Wall -Wextra -O1 -I"$dir" -o "$dir/pointer" "$here/pointer/pointer.c" "$dir/virtual-pointer.c" -lwayland-client
cp -r "$here/sway_session.sh" "$here/lib" "$dir/"
mkdir -p "$dir/program/lib"
cp "$here/../program/lib/x11-checks.bash" "$here/../program/lib/wm_tree.py" "$dir/program/lib/"
chmod 700 "$dir"

if [ "$(id -u)" -eq 0 ]; then
    user=q5desk$$
    useradd --no-create-home --home-dir "$dir" --shell /bin/bash "$user"
    chown -R "$user": "$dir"
    runuser -u "$user" -- env -i PATH=/usr/bin:/bin LANG=C.UTF-8 bash "$dir/sway_session.sh" "$dir"
else
    env -i PATH=/usr/bin:/bin LANG=C.UTF-8 bash "$dir/sway_session.sh" "$dir"
fi
