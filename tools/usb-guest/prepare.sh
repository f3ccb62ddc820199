#!/usr/bin/env bash
# Assembles a small guest that runs this machine's own file system under
# Debian's stock kernel, which (unlike many VM kernels) has USB gadget and
# sound support: the kernel and its modules unpacked into DIR, and a busybox
# initramfs that mounts the host's root read-only over 9p with a writable
# layer in memory. Nothing goes into the host's /boot or /lib/modules.
#
#   tools/usb-guest/prepare.sh DIR
#
# Writes DIR/vmlinuz, DIR/lib/modules/<version>/ and DIR/initrd.img; keeps
# the kernel when it is already there for the version Debian names now, and
# makes the initramfs again each time, so a changed init is always the one
# that boots.
set -euo pipefail

dir=$(realpath -m "${1:?usage: prepare.sh DIR}")
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "usb-guest: $*" >&2; exit 1; }

for tool in qemu-system-x86_64 busybox modprobe depmod cpio apt-get dpkg-deb; do
    command -v "$tool" >/dev/null || fail "missing $tool (make deps installs qemu-system-x86, busybox-static, kmod, cpio)"
done
[ -x /bin/busybox ] && file -L /bin/busybox | grep -q 'statically linked' \
    || fail "/bin/busybox is not the static build (package busybox-static)"

# The kernel package that Debian's linux-image-amd64 points at today.
package=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n1)
if [ -z "$package" ]; then
    apt-get update -qq >/dev/null 2>&1 || true
    package=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n1)
fi
[ -n "$package" ] || fail "no kernel package: apt-cache knows no linux-image-amd64 (apt-get update?)"
version=${package#linux-image-}

if [ ! -f "$dir/ready-$version" ]; then
    echo "usb-guest: preparing $package in $dir"
    rm -rf "$dir"
    mkdir -p "$dir/download"
    (cd "$dir/download" && apt-get download "$package" >/dev/null 2>&1) \
        || { apt-get update -qq >/dev/null 2>&1; (cd "$dir/download" && apt-get download "$package" >/dev/null); } \
        || fail "could not download $package"

    # Only the kernel and the module folders the guest loads from.
    dpkg-deb --fsys-tarfile "$dir"/download/*.deb | tar -x -C "$dir" \
        --wildcards "./boot/vmlinuz-*" "./lib/modules/$version/modules.*" \
        "./lib/modules/$version/kernel/fs/*" "./lib/modules/$version/kernel/net/9p/*" \
        "./lib/modules/$version/kernel/drivers/virtio/*" "./lib/modules/$version/kernel/drivers/usb/*" \
        "./lib/modules/$version/kernel/sound/*" "./lib/modules/$version/kernel/lib/*" \
        "./lib/modules/$version/kernel/drivers/media/mc/*"
    rm -rf "$dir/download"
    depmod -b "$dir" "$version"
    ln -sf "boot/vmlinuz-$version" "$dir/vmlinuz"
    touch "$dir/ready-$version"
    echo "usb-guest: kernel $version ready"
fi

# The initramfs: static busybox, the modules that reach the root, and init.
initramfs=$(mktemp -d)
trap 'rm -rf "$initramfs"' EXIT
mkdir -p "$initramfs"/{bin,dev,proc,sys,mods,lower,rw,newroot,host}
cp /bin/busybox "$initramfs/bin/busybox"
: >"$initramfs/mods/order"
for module in virtio_pci 9pnet_virtio 9p overlay; do
    modprobe -d "$dir" -S "$version" --show-depends "$module" | awk '$1 == "insmod" { print $2 }'
done | awk '!seen[$0]++' | while read -r path; do
    cp "$path" "$initramfs/mods/"
    basename "$path" >>"$initramfs/mods/order"
done
cp "$here/init" "$initramfs/init"
chmod +x "$initramfs/init"
(cd "$initramfs" && find . | cpio -o -H newc --quiet | gzip -1) >"$dir/initrd.img"
