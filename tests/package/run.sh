#!/usr/bin/env bash
# The Debian package as a distribution would take it, made the packager's way
# (`make package`):
# - lintian finds no error and no warning, and the binary carries Debian's
#   hardening (fortified functions, immediate binding) and no stray sections;
# - `make install` puts the same files under DESTDIR and PREFIX, the program
#   stripped, and `make uninstall` takes every one away again;
# - the AppStream metainfo and the desktop entry it ships validate;
# - in a minimal Debian root (debootstrap's minbase) with nothing but the
#   package and what apt installs for its Depends, the panel shows its window
#   on an X server; with the X11 client library taken away it says so and
#   ends with status 1.
#   run.sh <package.deb>
# Needs root (debootstrap, chroot) and Debian's archive.
set -euo pipefail
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d /var/tmp/q5-package.XXXXXX)
root=$work/root
touch "$work/app.log"
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    wait 2>/dev/null || true
    for m in "$root/tmp/.X11-unix" "$root/proc"; do
        mountpoint -q "$m" 2>/dev/null && umount -l "$m"
    done
    rm -rf "$work"
}
trap cleanup EXIT
source "$here/../program/lib/x11-checks.bash"

# --- lintian: no errors or warnings; hardening and stripping as Debian's
# own tools leave them
lintian --display-info --pedantic "$deb" >"$work/lintian.log" 2>&1 || true
if grep -E '^(E|W):' "$work/lintian.log"; then fail "lintian: $(grep -E '^(E|W):' "$work/lintian.log")"; fi
for tag in hardening-no-bindnow hardening-no-fortify-functions hardening-no-relro binary-has-unneeded-section unstripped-binary-or-object; do
    ! grep -q " $tag" "$work/lintian.log" || fail "lintian: $(grep " $tag" "$work/lintian.log")"
done
echo "lintian: $(grep -c '^[IPX]:' "$work/lintian.log" || true) notes, no errors or warnings"
cat "$work/lintian.log"

dpkg-deb -x "$deb" "$work/unpacked"

# --- make install and make uninstall, from the build the package came from
source_dir=$(cd "$here/../.." && pwd)
make -C "$source_dir" --no-print-directory install PKG_BUILD="$(dirname "$deb")" PREFIX=/usr DESTDIR="$work/dest" \
    >"$work/make.log" 2>&1 || fail "make install: $(tail -20 "$work/make.log")"
diff <(cd "$work/unpacked" && find . -type f | LC_ALL=C sort) <(cd "$work/dest" && find . -type f | LC_ALL=C sort) >"$work/files.diff" \
    || fail "make install put other files than the package has (< package, > installed): $(cat "$work/files.diff")"
file "$work/dest/usr/bin/q5-control-panel" | grep -q ", stripped" || fail "make install left the program unstripped"
make -C "$source_dir" --no-print-directory uninstall PKG_BUILD="$(dirname "$deb")" PREFIX=/usr DESTDIR="$work/dest" \
    >"$work/make.log" 2>&1 || fail "make uninstall: $(tail -20 "$work/make.log")"
left=$(cd "$work/dest" && find . -type f)
[ -z "$left" ] || fail "make uninstall left: $left"

# --- the metadata it ships
appstreamcli validate --pedantic --no-net "$work/unpacked/usr/share/metainfo/com.velmora.q5controlpanel.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$work/appstream.log")"
grep -q "Validation was successful.$" "$work/appstream.log" || fail "appstreamcli has remarks: $(cat "$work/appstream.log")"
desktop-file-validate "$work/unpacked/usr/share/applications/com.velmora.q5controlpanel.desktop" >"$work/entry.log" 2>&1 \
    || fail "desktop-file-validate: $(cat "$work/entry.log")"
[ ! -s "$work/entry.log" ] || fail "desktop-file-validate has remarks: $(cat "$work/entry.log")"

# --- a minimal Debian with the package's dependency closure alone
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
mirror=${mirror:-http://deb.debian.org/debian}
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
debootstrap --variant=minbase "$codename" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || fail "debootstrap: $(tail -20 "$work/debootstrap.log")"
# The same package versions as this machine: its updates and security lists too.
cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2>/dev/null || true
rm -f "$root/etc/apt/sources.list.d/q5-sources.sources"
[ ! -s "$root/etc/apt/sources.list.d/debian.sources" ] || : >"$root/etc/apt/sources.list"
cp "$deb" "$root/tmp/q5.deb"
mount -t proc proc "$root/proc"
chroot "$root" apt-get update -qq >"$work/apt.log" 2>&1 || fail "apt-get update in the root: $(tail -20 "$work/apt.log")"
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/q5.deb \
    >>"$work/apt.log" 2>&1 || fail "apt-get install of the package in the root: $(tail -20 "$work/apt.log")"
echo "minimal root: $(chroot "$root" dpkg-query -W | wc -l) packages installed"

# The display is this machine's (a private one under `make test`), reached
# through its socket.
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
start_in_root() {
    chroot "$root" env -i HOME=/root DISPLAY="$DISPLAY" /usr/bin/q5-control-panel >"$work/app.log" 2>&1 &
    pid=$!
}
start_in_root
shown() { xdotool search --onlyvisible --name '^Q5 Control Panel$' >/dev/null 2>&1; }
within 30000 shown || fail "the panel in the minimal root showed no window"
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
within 10000 bash -c '! xdotool search --name "^Q5 Control Panel$" >/dev/null 2>&1' || fail "the panel's window stayed after it ended"
echo "minimal root: the panel showed its window"

# Without the X11 client library: a message that says so, and status 1.
chroot "$root" dpkg --force-depends --purge libxext6 libx11-6 >"$work/purge.log" 2>&1 || fail "could not remove libx11-6: $(cat "$work/purge.log")"
status=0
chroot "$root" env -i HOME=/root DISPLAY="$DISPLAY" /usr/bin/q5-control-panel >"$work/app.log" 2>&1 || status=$?
[ "$status" = 1 ] || fail "without libX11 it ended with status $status"
grep -q "cannot load libX11.so.6" "$work/app.log" || fail "without libX11 it did not say so"
echo "package: ok"
