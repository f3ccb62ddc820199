#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any are missing.
#   install-deps.sh            everything: the program, its tests and tools
#   install-deps.sh --program  only what building and packaging the program needs
set -euo pipefail

# Building the program alone, and packaging it.
program_packages=(
    cmake g++ make pkg-config
    juce-modules-source libpng-dev libfreetype-dev libsystemd-dev patch
    dpkg-dev file gzip
)

packages=(
    cmake g++ make pkg-config ccache clang-format
    juce-modules-source
    libgtest-dev googletest libbenchmark-dev
    xvfb openbox xdotool x11-utils x11-apps x11-xserver-utils xcompmgr imagemagick
    clang libclang-rt-14-dev
    trayer libglib2.0-bin
    dpkg-dev file desktop-file-utils
    libpng-dev libfreetype-dev python3-xlib patch
    qemu-system-x86 busybox-static kmod cpio
    libsystemd-dev dbus-daemon dbus-bin haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils
    at-spi2-core python3-pyatspi orca dconf-gsettings-backend
    i3-wm sway xwayland waybar grim libwayland-dev libwayland-bin
    gnome-shell gnome-shell-extension-appindicator kwin-x11 plasma-workspace plasma-desktop dbus-x11 xfce4-panel xfconf
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev
    wine wine64 nsis
)

if [ "${1:-}" = --program ]; then
    packages=("${program_packages[@]}")
else
    packages+=("${program_packages[@]}" lintian appstream debootstrap)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive

# The Windows build makes its image and font libraries from Debian's source
# packages: apt needs source entries beside the binary ones.
update=0
if [ "${1:-}" != --program ] && ! apt-cache showsrc libpng1.6 2>/dev/null | grep '^Version:' >/dev/null; then
    list=/etc/apt/sources.list.d/q5-sources.sources
    echo "Adding source entries for Debian's archive ($list)"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ "$f" = "$list" ] || [ ! -f "$f" ] && continue
        sed -n '/^Types:.*\bdeb\b/,/^$/p' "$f" | sed 's/^Types:.*/Types: deb-src/'
        echo
    done | "${sudo[@]}" tee "$list" >/dev/null
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list | "${sudo[@]}" tee -a /etc/apt/sources.list.d/q5-sources.list >/dev/null
    fi
    update=1
fi

[ ${#missing[@]} -eq 0 ] && [ $update -eq 0 ] && exit 0

"${sudo[@]}" apt-get update -qq
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
