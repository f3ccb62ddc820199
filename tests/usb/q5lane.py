"""What the USB lane's scenarios share: the emulated device's control socket,
the gadget's plug, the panel's window on the guest's X server and its pixels."""

import os
import random
import re
import socket
import subprocess
import time

from Xlib import X, display as xdisplay, protocol

GADGET = "/sys/kernel/config/usb_gadget/q5"


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_until(condition, what, timeout=60.0, step=0.02):
    """Waits on a condition, never on a guess of how fast the guest is."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(step)


def hexbytes(text):
    return [int(word, 16) for word in text.split()]


def level_bytes(input12, output12=0, output34=0, byte4=0):
    v = [input12, output12, output34]
    return [0xF0, 0x00, 0x30, 0x13, 0x22, byte4, 0x06] + \
        [b for n in v for b in ((n >> 7) & 0x7F, n & 0x7F)] + [0xF7]


def source_bytes(inst, line, pad=0, b9=0, b10=0):
    return [0xF0, 0x00, 0x30, 0x13, 0x21, 0x00, 0x05, inst, line, pad, b9, b10, 0xF7]


CONNECT = [0xF0, 0x00, 0x30, 0x13, 0x00, 0x00, 0x00, 0xF7]


class Device:
    """The program that plays the Q5 on the gadget's raw MIDI port."""

    def __init__(self, program, card_id, path="/run/q5-device.sock"):
        self.process = subprocess.Popen([program, card_id, path])
        wait_until(lambda: os.path.exists(path), "the device's control socket", 30)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.reader = self.sock.makefile("r")

    def command(self, line):
        self.sock.sendall((line + "\n").encode())
        lines = []
        while True:
            reply = self.reader.readline()
            check(reply, "the device program answers")
            reply = reply.strip()
            if reply == "ok":
                return lines
            if reply.startswith("error"):
                raise Failure("device: %s -> %s" % (line, reply))
            lines.append(reply)

    def state(self):
        words = self.command("state")[0].split()[1:]
        keys = ["input12", "output12", "output34", "inst", "line", "pad", "connects"]
        return dict(zip(keys, map(int, words)))

    def set_state(self, input12, output12=0, output34=0, inst=0, line=1, pad=0):
        self.command("set %d %d %d %d %d %d" % (input12, output12, output34, inst, line, pad))

    def received(self):
        """(milliseconds since the device program started, bytes) per message."""
        out = []
        for line in self.command("received"):
            _, ms, data = line.split(" ", 2)
            out.append((float(ms), hexbytes(data)))
        return out

    def messages(self):
        return [m for _, m in self.received()]

    def clear(self):
        self.command("clear")

    def send(self, data):
        self.command("send " + " ".join("%02X" % b for b in data))

    def port_open(self):
        return self.command("port")[0].startswith("port open")

    def close(self):
        try:
            self.sock.sendall(b"quit\n")
        except OSError:
            pass
        self.process.wait(timeout=30)


class Gadget:
    def __init__(self):
        self.udc = sorted(os.listdir("/sys/class/udc"))[0]

    def _write(self, text):
        with open(GADGET + "/UDC", "w") as f:
            f.write(text + "\n")

    def plugged(self):
        with open(GADGET + "/UDC") as f:
            return f.read().strip() != ""

    def plug(self):
        if not self.plugged():
            self._write(self.udc)

    def unplug(self):
        if self.plugged():
            self._write("")

    def host_card_present(self):
        try:
            with open("/proc/asound/cards") as f:
                return "Velmora Q5" in f.read()
        except OSError:
            return False


def sequencer_ports(client_name, connected_only=False):
    """The ports the ALSA sequencer lists for a client, by the client's name;
    with connected_only, those with a connection."""
    try:
        text = open("/proc/asound/seq/clients").read()
    except OSError:
        return []
    ports, inside = [], False
    for line in text.splitlines():
        client = re.match(r'^Client\s+\d+ : "(.*)"', line)
        if client:
            inside = client.group(1) == client_name
        elif inside and line.strip().startswith("Port "):
            if not connected_only:
                ports.append(line.strip())
            port = line.strip()
        elif inside and connected_only and line.strip().startswith(("Connecting To", "Connected From")):
            ports.append(port)
    return ports


def panel_ports():
    """The panel's own sequencer ports: the ones it opened on the Q5."""
    return sequencer_ports("Q5 Control Panel")


def wine_ports():
    """Wine's MIDI driver keeps its two ports for the life of the program;
    the ones the panel opened are those connected to the Q5."""
    return sequencer_ports("WINE midi driver", connected_only=True)


# Panel coordinates of what the checks look at.
BANNER = (140, 140, 245, 32)      # where DISCONNECT is written
READOUT = (150, 125, 110, 50)     # the gain read-out's digits
LINE_IN = (340, 145, 96, 30)      # the button named "line in" (caption INST)
INST = (340, 185, 96, 30)         # the button named "inst" (caption LINE)
HP_MUTE = (282, 215, 17, 17)


class Panel:
    """The shipped panel, seen and worked through the X server; command is
    its binary, or the words that run it (Wine and the Windows program)."""

    def __init__(self, command, log):
        self.command = command if isinstance(command, list) else [command]
        self.log = open(log, "w")
        self.process = subprocess.Popen(self.command, stdout=self.log, stderr=subprocess.STDOUT)
        self.display = xdisplay.Display()
        self.window = wait_until(self._find_window, "the panel's window", 120, 0.1)
        self.x, self.y = self._origin()

    def _find_window(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                              "--name", "^Q5 Control Panel$"], capture_output=True, text=True).stdout
        for w in out.split():
            geo = self._geometry(w)
            if geo.get("WIDTH") == "580":
                return w
        return None

    def _geometry(self, window):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                             capture_output=True, text=True).stdout
        return dict(line.split("=", 1) for line in out.split() if "=" in line)

    def _origin(self):
        geo = self._geometry(self.window)
        return int(geo["X"]), int(geo["Y"])

    def alive(self):
        return self.process.poll() is None

    def pixels(self, box):
        x, y, w, h = box
        image = self.display.screen().root.get_image(self.x + x, self.y + y, w, h, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        return [(data[i + 2], data[i + 1], data[i]) for i in range(0, len(data), 4)]

    def crop(self, box):
        return bytes(v for p in self.pixels(box) for v in p)

    def white_pixels(self, box=BANNER):
        return sum(1 for r, g, b in self.pixels(box) if r > 200 and g > 200 and b > 200)

    def orange_pixels(self, box):
        return sum(1 for r, g, b in self.pixels(box) if r > 180 and 90 < g < 200 and b < 90)

    def veil_up(self):
        return self.white_pixels() > 400

    def veil_down(self):
        return self.white_pixels() < 20

    def caption_on(self, box):
        return self.orange_pixels(box) > 40

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", "-crop", "580x300+%d+%d" % (self.x, self.y),
                        "+repage", path], check=False)

    def click(self, px, py, repeat=1):
        subprocess.run(["xdotool", "mousemove", str(self.x + px), str(self.y + py), "click",
                        "--repeat", str(repeat), "--delay", "80", "1"], check=True)

    def center_click(self, box, repeat=1):
        x, y, w, h = box
        self.click(x + w // 2, y + h // 2, repeat)

    def drag(self, px, py, dx, dy, steps=8):
        subprocess.run(["xdotool", "mousemove", str(self.x + px), str(self.y + py), "mousedown", "1"], check=True)
        for i in range(1, steps + 1):
            subprocess.run(["xdotool", "mousemove", str(self.x + px + dx * i // steps),
                            str(self.y + py + dy * i // steps)], check=True)
            time.sleep(0.05)
        subprocess.run(["xdotool", "mouseup", "1"], check=True)

    def keys(self, *names):
        subprocess.run(["xdotool", "key", "--delay", "60"] + list(names), check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)

    def quit(self, timeout=60):
        """As the window manager asks a window to close: WM_DELETE_WINDOW.
        Sent straight to the window, so it does not depend on which window
        has the keyboard focus."""
        window = self.display.create_resource_object("window", int(self.window))
        protocols = self.display.intern_atom("WM_PROTOCOLS")
        delete = self.display.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        self.display.flush()
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            # Where every thread stands, for the report, before it goes.
            with open(self.log.name + ".stacks", "w") as out:
                subprocess.run(["gdb", "-p", str(self.process.pid), "-batch", "-ex", "thread apply all bt"],
                               stdout=out, stderr=subprocess.STDOUT, timeout=300, check=False)
            self.process.kill()
            raise Failure("the panel did not quit within %d s (stacks in %s.stacks)" % (timeout, self.log.name))


def shuffle_seed():
    seed = int(os.environ.get("Q5_LANE_SEED", str(int(time.time()))))
    random.seed(seed)
    return seed
