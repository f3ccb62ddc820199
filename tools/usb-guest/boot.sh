#!/usr/bin/env bash
# Boots the guest made by prepare.sh and runs SCRIPT in it as its first
# process, with this machine's file system as its root (read-only, a writable
# layer in memory) and RESULTS shared writable at the same path. The guest's
# console comes out on stdout, and the guest powers off when SCRIPT ends.
#
#   tools/usb-guest/boot.sh GUEST_DIR SCRIPT RESULTS [SECONDS [FOLDER...]]
#
# The guest has its own empty /tmp and /run; SCRIPT's folder, GUEST_DIR and
# each FOLDER stay visible in the guest even when they lie under those.
#
# Exits with the script's status, or 124 when the guest outlived SECONDS.
set -euo pipefail

guest=$(realpath "${1:?usage: boot.sh GUEST_DIR SCRIPT RESULTS [SECONDS [FOLDER...]]}")
script=$(realpath "${2:?}")
results=$(realpath -m "${3:?}")
limit=${4:-1200}
shift $(($# < 4 ? $# : 4))

keep=("$(dirname "$script")" "$guest")
for folder in "$@"; do
    keep+=("$(realpath "$folder")")
done
# The kernel's command line splits at white space, and the list at colons.
for path in "$script" "$results" "${keep[@]}"; do
    case "$path" in
        *[[:space:]:]*) echo "usb-guest: cannot hand the guest a path with white space or a colon: $path" >&2; exit 1 ;;
    esac
done
keep_list=$(IFS=:; echo "${keep[*]}")

mkdir -p "$results"
rm -f "$results/exit-status"

# Software emulation: /dev/kvm opens on this kind of machine, but a nested
# guest hangs early in boot.
accel=tcg
[ "${Q5_GUEST_KVM:-0}" = 1 ] && accel=kvm

timeout --foreground -k 10 "$limit" qemu-system-x86_64 -accel "$accel" -m 3072 -smp 2 -nographic -no-reboot \
    -kernel "$guest/vmlinuz" -initrd "$guest/initrd.img" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 q5.run=$script q5.results=$results q5.keep=$keep_list" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$results,mount_tag=results,security_model=none" \
    -nic none </dev/null || {
    status=$?
    [ "$status" -eq 124 ] && { echo "usb-guest: the guest did not finish within $limit s" >&2; exit 124; }
}

[ -f "$results/exit-status" ] || { echo "usb-guest: the guest stopped without an exit status" >&2; exit 1; }
exit "$(cat "$results/exit-status")"
