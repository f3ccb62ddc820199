# Sourced inside the guest: the USB stack with an emulated Velmora Q5 on it,
# and a private X server with a window manager.
#   Q5_GUEST_DIR   the folder prepare.sh made (for the kernel's modules)

gadget=/sys/kernel/config/usb_gadget/q5
# The sound card the gadget's MIDI function makes on the device's side.
gadget_card_id=Q5Gadget

guest_modules() {
    local module
    for module in snd-seq snd-seq-midi snd-usb-audio dummy_hcd libcomposite usb_f_midi; do
        modprobe -d "$Q5_GUEST_DIR" "$module" || { echo "guest: cannot load $module" >&2; return 1; }
    done
}

make_gadget() {
    mountpoint -q /sys/kernel/config || mount -t configfs none /sys/kernel/config
    mkdir -p "$gadget"
    echo 0x1209 >"$gadget/idVendor"
    echo 0x0005 >"$gadget/idProduct"
    mkdir -p "$gadget/strings/0x409"
    echo Velmora >"$gadget/strings/0x409/manufacturer"
    echo "Velmora Q5" >"$gadget/strings/0x409/product"
    echo Q5-0001 >"$gadget/strings/0x409/serialnumber"
    mkdir -p "$gadget/configs/c.1/strings/0x409"
    echo "MIDI" >"$gadget/configs/c.1/strings/0x409/configuration"
    mkdir -p "$gadget/functions/midi.usb0"
    echo 1 >"$gadget/functions/midi.usb0/in_ports"
    echo 1 >"$gadget/functions/midi.usb0/out_ports"
    echo "$gadget_card_id" >"$gadget/functions/midi.usb0/id"
    ln -s "$gadget/functions/midi.usb0" "$gadget/configs/c.1/"
}

udc_name() { ls /sys/class/udc | head -n1; }
plug() { udc_name >"$gadget/UDC"; }
unplug() { echo "" >"$gadget/UDC"; }

start_display() {
    export DISPLAY=:7
    Xvfb :7 -screen 0 1024x768x24 -nolisten tcp -noreset >/tmp/xvfb.log 2>&1 &
    local i
    for i in $(seq 1 300); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdpyinfo >/dev/null 2>&1 || { echo "guest: Xvfb did not start" >&2; return 1; }
    openbox >/tmp/openbox.log 2>&1 &
    for i in $(seq 1 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    echo "guest: openbox did not start" >&2
    return 1
}
