# Shared by the scripts that run the panel on a session bus of their own:
# starting it, calling on it, and the accessibility bus a desktop starts
# through it. Expects $pids (an array of processes to end) and a fail().

bus_call() {
    gdbus call --session --timeout 3 "$@" 2>&1
}

# A session bus of the script's own; every program started later uses it,
# and no accessibility bus but one started through it.
start_session_bus() {
    local out
    out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
    export DBUS_SESSION_BUS_ADDRESS
    unset AT_SPI_BUS_ADDRESS
    bus_pid=$(sed -n 2p <<<"$out")
    pids+=("$bus_pid")
}

has_owner() {
    bus_call --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}
no_owner() { ! has_owner "$1"; }

# Asking for the accessibility bus starts at-spi2-core's launcher through
# the session bus, as on a desktop where accessibility is on; the registry is
# started on that bus the same way. The bus's address in $a11y_address.
start_accessibility_bus() {
    local reply launcher
    reply=$(bus_call --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress) ||
        fail "no accessibility bus: $reply"
    launcher=$(bus_call --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID org.a11y.Bus | grep -o '[0-9]\+' | tail -1)
    pids+=("$launcher")
    a11y_address=$(sed -n "s/^('\(.*\)',)$/\1/p" <<<"$reply")
    [ -n "$a11y_address" ] || fail "accessibility bus address: $reply"
}

# Turns assistive technology on as the desktop's own setting does (GNOME's
# org.gnome.desktop.interface toolkit-accessibility, kept by dconf under this
# test's XDG_CONFIG_HOME): the launcher follows the setting and tells
# programs through org.a11y.Status's IsEnabled, which is what switches the
# panel's bridge on. A screen reader such as Orca sets IsEnabled itself.
enable_accessibility() {
    gsettings set org.gnome.desktop.interface toolkit-accessibility true
    local reply
    for _ in $(seq 100); do
        reply=$(bus_call --dest org.a11y.Bus --object-path /org/a11y/bus \
            --method org.freedesktop.DBus.Properties.Get org.a11y.Status IsEnabled)
        grep -q true <<<"$reply" && return 0
        sleep 0.05
    done
    fail "the launcher did not follow the accessibility setting: $reply"
}
