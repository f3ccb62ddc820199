"""The shipped panel against an emulated Velmora Q5 on the guest's USB stack:
each scenario checks the bytes at the device and what the screen shows.

   scenarios.py PANEL DEVICE_PROGRAM RESULTS [ASAN_PANEL|- [SOAK_CYCLES [WINDOWS_PANEL|-]]]

With WINDOWS_PANEL, the Windows build's panel then runs under Wine (in the
prefix Q5_WINE_PREFIX_DIR names) against the same device, plugged in before
it starts: Wine lists the MIDI ports once per process, so its plug and unplug
are not scenarios here.

Q5_LANE_ONLY='NAME|NAME' runs the first scenario and the named ones (names as
the lane prints them after PASS or FAIL); run.sh hands it to the guest.
"""

import os
import random
import re
import signal
import subprocess
import sys
import time
import traceback

from q5lane import (CONNECT, INST, LINE_IN, HP_MUTE, READOUT, Device, Gadget, Panel, check, level_bytes,
                    panel_ports, shuffle_seed, source_bytes, wait_until, wine_ports)

WINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tools/windows/wine.sh")

# A point of the knob away from the read-out: a click there focuses it.
KNOB_RING = (160, 90)
# A drag from below the read-out turns the knob.
KNOB_DRAG = (205, 215)
# The read-out opens for typing on a double click.
READOUT_CLICK = (205, 150)


class Lane:
    def __init__(self, panel_binary, device_program, results):
        self.panel_binary = panel_binary
        self.results = results
        self.gadget = Gadget()
        self.device = Device(device_program, "Q5Gadget")
        self.panel = None
        self.ports = panel_ports    # the ports the panel has open on the Q5
        self.readouts = {}      # level in tenths -> pixels of the read-out showing it
        self.checked_bytes = 0
        self.figures = {}

    # -- helpers ---------------------------------------------------------
    def start_panel(self, binary=None, name="panel"):
        self.panel = Panel(binary or self.panel_binary, "%s/%s.log" % (self.results, name))
        return self.panel

    def expect_messages(self, expected, what, timeout=60):
        """Exactly these messages reach the device, in order, and nothing more
        for a while after."""
        wait_until(lambda: len(self.device.messages()) >= len(expected), what, timeout)
        time.sleep(1.0)
        got = self.device.messages()
        check(got == expected, "%s: the device received %s, expected %s" % (what, fmt(got), fmt(expected)))
        self.checked_bytes += sum(len(m) for m in expected)
        self.device.clear()

    def settle_connected(self):
        wait_until(self.panel.veil_down, "the veil to fade out", 90)
        ports = self.ports()
        check(len(ports) == 2, "connected with the sequencer ports %s, expected one input and one output" % ports)

    def settle_unplugged(self, what):
        wait_until(self.panel.veil_up, what, 60)
        # The monitor closes the ports in the tick that finds the device gone.
        wait_until(lambda: panel_ports() == [], "the panel's ports to close (%s)" % what, 10)

    def type_gain(self, text):
        """Types a gain into the read-out, which opens on a double click."""
        self.panel.click(*READOUT_CLICK, repeat=2)
        time.sleep(0.5)
        self.panel.keys("ctrl+a")
        self.panel.type(text)
        self.panel.keys("Return")

    def remember_readout(self, tenths):
        """What the read-out shows once it has stopped changing: the veil's
        fade may still be drawing its last frames over it."""
        previous = []

        def unchanged():
            crop = self.panel.crop(READOUT)
            same = previous == [crop]
            previous[:] = [crop]
            return same and crop

        crop = wait_until(unchanged, "the read-out to stop changing", 30, 0.5)
        self.readouts.setdefault(tenths, crop)
        return crop

    def readout_shows(self, tenths):
        return self.panel.crop(READOUT) == self.readouts[tenths]

    # -- scenarios -------------------------------------------------------
    def plugged_at_start(self, command=None, name="panel"):
        self.device.set_state(123, 0, 0, inst=1, line=0)
        self.gadget.plug()
        wait_until(self.gadget.host_card_present, "the host's sound card for the Q5", 60)
        self.device.clear()
        started = time.monotonic()
        self.start_panel(command, name)
        wait_until(lambda: CONNECT in self.device.messages(), "the connect message", 180)
        self.figures["%s: exec to connect message (s)" % name] = round(time.monotonic() - started, 2)
        self.settle_connected()
        wait_until(lambda: self.panel.caption_on(INST), "the inst caption to light up", 30)
        check(not self.panel.caption_on(LINE_IN), "the line-in caption is lit as well")
        self.expect_messages([CONNECT], "exactly one connect message and no echo")
        self.remember_readout(123)
        self.panel.screenshot("%s/%s-connected.png" % (self.results, name))

    def windows_plugged_at_start(self, exe):
        """The Windows panel under Wine, the device plugged in before it starts."""
        if self.panel is not None and self.panel.alive():
            check(self.panel.quit(60) == 0, "the panel before the Windows one did not quit cleanly")
        # Its read-out draws with the Windows build's own text rendering.
        self.readouts = {}
        self.ports = wine_ports
        os.environ.setdefault("WINEPREFIX", os.environ.get("Q5_WINE_PREFIX_DIR", ""))
        # Wine's own start, apart from the panel's.
        started = time.monotonic()
        subprocess.run(["wineserver", "-p"], check=True)
        subprocess.run([WINE, "cmd", "/c", "exit"], check=True, stdout=subprocess.DEVNULL)
        self.figures["Wine's first program (s)"] = round(time.monotonic() - started, 2)
        # Which thread faults, should one: see windows_quit_when_asked.
        os.environ["WINEDEBUG"] = "-all,+seh,+thread"
        self.plugged_at_start([WINE, exe], "windows-panel")

    def user_changes(self):
        p, d = self.panel, self.device
        self.type_gain("8")
        self.expect_messages([level_bytes(80)], "the typed gain 8")
        self.remember_readout(80)
        check(not self.readout_shows(123), "the read-out did not change from 12.3 to 8")

        self.type_gain("12.3")
        self.expect_messages([level_bytes(123)], "the typed gain 12.3")
        wait_until(lambda: self.readout_shows(123), "the read-out to show 12.3 again, as the device had it", 10)

        # Keys on the knob: it takes the focus from a click.
        p.click(*KNOB_RING)
        time.sleep(0.3)
        d.clear()
        p.keys("Prior")
        p.keys("Next", "Next")
        self.expect_messages([level_bytes(133), level_bytes(123), level_bytes(113)], "page keys on the knob")
        p.keys("Home")
        self.expect_messages([level_bytes(0)], "Home on the knob")

        # The mouse: an upward drag turns the knob up, one message per step.
        p.drag(KNOB_DRAG[0], KNOB_DRAG[1], 0, -60)
        wait_until(lambda: len(d.messages()) > 0, "level messages from a knob drag", 60)
        time.sleep(1.0)
        got = d.messages()
        levels = [(m[7] << 7) | m[8] for m in got]
        check(all(m[:7] == level_bytes(0)[:7] and len(m) == 14 for m in got), "drag sent %s" % fmt(got))
        check(levels == sorted(set(levels)) and levels[0] > 0, "drag levels not rising once each: %s" % levels)
        check(d.state()["input12"] == levels[-1], "the device's level differs from the last sent")
        self.checked_bytes += 14 * len(got)
        d.clear()

        # Source buttons and the headphone mute.
        # The device said inst at the start, so "line in" is off.
        p.center_click(LINE_IN)
        self.expect_messages([source_bytes(0, 1)], "click on line in")
        wait_until(lambda: p.caption_on(LINE_IN) and not p.caption_on(INST), "line in lit alone", 10)
        p.center_click(INST)
        self.expect_messages([source_bytes(1, 0)], "click on inst")
        wait_until(lambda: p.caption_on(INST) and not p.caption_on(LINE_IN), "inst lit alone", 10)
        p.center_click(INST)
        self.expect_messages([source_bytes(0, 1)], "click on inst while on")
        p.center_click(HP_MUTE)
        self.expect_messages([level_bytes(0)], "headphone mute on")
        p.click(*KNOB_RING)
        p.keys("End")
        time.sleep(1.5)
        check(d.messages() == [], "a knob change while muted was sent: %s" % fmt(d.messages()))
        p.center_click(HP_MUTE)
        self.expect_messages([level_bytes(260)], "headphone mute off sends the level set meanwhile")

    def device_knob(self):
        d, p = self.device, self.panel
        d.clear()
        for tenths in (50, 70, 90, 123):
            d.command("knob %d" % tenths)
        wait_until(lambda: self.readout_shows(123), "the read-out to follow the device's knob to 12.3", 30)
        time.sleep(1.0)
        check(d.messages() == [], "the panel answered the device's knob: %s" % fmt(d.messages()))
        d.command("knob 80")
        wait_until(lambda: self.readout_shows(80), "the read-out to follow the device's knob to 8", 30)
        check(d.messages() == [], "echo after the device's knob")

    def unplug_and_plug(self):
        d, p = self.device, self.panel
        self.gadget.unplug()
        self.settle_unplugged("the veil after an unplug")
        p.screenshot(self.results + "/unplugged.png")
        d.set_state(123, 0, 0, inst=0, line=1)
        d.clear()
        plugged = time.monotonic()
        self.gadget.plug()
        wait_until(lambda: CONNECT in d.messages(), "a connect message after the plug", 60, 0.01)
        self.figures.setdefault("plug to connect message (s)", []).append(round(time.monotonic() - plugged, 3))
        self.settle_connected()
        wait_until(lambda: self.readout_shows(123), "the device's level on the read-out after the plug", 30)
        self.expect_messages([CONNECT], "one connect message per plug")
        p.center_click(INST)
        self.expect_messages([source_bytes(1, 0)], "the first change after the plug")

    def hostile_device(self):
        d, p = self.device, self.panel
        # A state the panel has taken over, then messages that must not move it.
        d.send(level_bytes(123, 5, 7))
        d.send(source_bytes(1, 0, 1, 0x05, 0x06))
        wait_until(lambda: self.readout_shows(123), "the valid level message applied", 30)
        junk = [
            [0x90, 0x3C, 0x40], [0x80, 0x3C, 0x00], [0xF8] * 8, [0xFE] * 4, [0xB0, 0x07, 0x64],
            [0xF0] + [0x11] * 298 + [0xF7],
            [0xF0, 0x00, 0x30, 0x13, 0x22, 0x00, 0x06, 0x01, 0x02, 0x90, 0x3C, 0x40],
            [0xF0, 0x00, 0x30, 0x13, 0x21, 0x00, 0x05, 0x00, 0x01, 0xF8, 0x00, 0xF0, 0xF7],
        ]
        full_level = level_bytes(50, 1, 1)
        full_source = source_bytes(0, 1, 0, 0x09, 0x09)
        # Every length short of full, from the bare F0 F7 upwards.
        junk += [full_level[:n] + [0xF7] for n in range(1, 13)]
        junk += [full_source[:n] + [0xF7] for n in range(1, 12)]
        for message in junk:
            d.send(message)
        # A 300-byte SysEx of the level type is a level message with extra bytes.
        long_level = level_bytes(90, 5, 7)[:-1] + [0x33] * 286 + [0xF7]
        d.send(long_level)
        time.sleep(3.0)
        check(d.messages() == [], "the panel answered junk: %s" % fmt(d.messages()))
        # What the panel took over shows in what it sends next: the long
        # message's levels (9.0, outputs 5 and 7) and the source flags with
        # the device's extra bytes; none of the short or cut messages.
        p.click(*KNOB_RING)
        p.keys("Prior")
        self.expect_messages([level_bytes(100, 5, 7)], "the first level after the hostile messages")
        p.center_click(LINE_IN)
        self.expect_messages([source_bytes(0, 1, 1, 0x05, 0x06)], "the first source after the hostile messages")
        check(p.alive(), "the panel died")

    def flood(self):
        d, p = self.device, self.panel
        # Level messages at the link's full rate; the panel stays responsive.
        d.command("flood 6 " + " ".join("%02X" % b for b in level_bytes(77)))
        time.sleep(1.0)
        d.clear()
        p.center_click(INST)
        wait_until(lambda: source_bytes(1, 0, 1, 0x05, 0x06) in d.messages(), "a click answered during the flood", 60)
        flooded = int(d.command("flood-stop")[0].split()[1])
        self.figures["flood bytes sent by the device"] = flooded
        check(flooded > 14 * 100, "the flood was only %d bytes" % flooded)
        check(p.alive(), "the panel died in the flood")
        d.clear()

    def unplug_mid_flood(self):
        d, p = self.device, self.panel
        d.command("flood 20 " + " ".join("%02X" % b for b in level_bytes(66)))
        time.sleep(2.0)
        self.gadget.unplug()
        d.command("flood-stop")
        self.settle_unplugged("the veil after an unplug in a flood")
        check(p.alive(), "the panel died at an unplug in a flood")
        d.set_state(123)
        d.clear()
        self.gadget.plug()
        wait_until(lambda: CONNECT in d.messages(), "a connect message after a flood", 60)
        self.settle_connected()

    def quit_when_asked(self):
        status = self.panel.quit(timeout=60)
        check(status == 0, "the panel quit with exit status %d" % status)

    def windows_quit_when_asked(self):
        status = self.panel.quit(timeout=60)
        # With Wine's exception channel on, the framework's debug output is
        # in the log.
        log = open(self.panel.log.name, errors="replace").read()
        for bad in ("JUCE Assertion failure", "Leaked objects"):
            check(bad not in log, "the Windows panel: %s in its log" % bad)
        if status == 0:
            return
        # Wine 8's MIDI driver can fault as any program that used it ends:
        # its notify thread wakes into what the driver's unloading has taken
        # away (a program that only counts the ports does the same here).
        # Only that fault is let through, told by the thread's own name; a
        # fault of the program's own would end it with its exception code.
        notify = re.findall(r'^([0-9a-f]+):trace:thread:SetThreadDescription \(.*L"winealsa_midi_notify"\)', log, re.M)
        faults = set(re.findall(r'^([0-9a-f]+):trace:seh:handle_syscall_fault code=', log, re.M))
        check(status == -signal.SIGSEGV and faults and faults <= set(notify),
              "the panel quit with exit status %d (faults in threads %s, Wine's MIDI notify thread %s)"
              % (status, sorted(faults), notify))
        self.figures["Windows panel's end under Wine"] = "Wine's MIDI notify thread faulted as the program ended"

    def quit_mid_flood(self, binary, name):
        d = self.device
        if self.panel is not None and self.panel.alive():
            check(self.panel.quit(60) == 0, "the panel before %s did not quit cleanly" % name)
        d.clear()
        self.start_panel(binary, name)
        wait_until(lambda: CONNECT in d.messages(), "the %s connecting" % name, 180)
        self.settle_connected()
        d.command("flood 30 " + " ".join("%02X" % b for b in level_bytes(55)))
        time.sleep(2.0)
        status = self.panel.quit(timeout=120)
        d.command("flood-stop")
        check(status == 0, "%s quit in a flood with exit status %d" % (name, status))
        log = open("%s/%s.log" % (self.results, name)).read()
        for bad in ("ERROR: AddressSanitizer", "runtime error:", "JUCE Assertion failure", "Leaked objects"):
            check(bad not in log, "%s: %s in its log" % (name, bad))
        d.clear()

    def soak(self, cycles):
        d, p = self.device, self.panel
        for cycle in range(cycles):
            tenths = random.choice([80, 123])
            # Unplug sometimes while the veil is still fading.
            self.gadget.unplug()
            if random.random() < 0.5:
                self.settle_unplugged("the veil (cycle %d)" % cycle)
            else:
                time.sleep(random.uniform(0.05, 0.4))
            d.set_state(tenths)
            d.clear()
            time.sleep(random.uniform(0.0, 0.5))
            plugged = time.monotonic()
            self.gadget.plug()
            if random.random() < 0.3:
                # Gone again inside the fade-out.
                wait_until(lambda: CONNECT in d.messages(), "connect (cycle %d, short)" % cycle, 60, 0.01)
                time.sleep(random.uniform(0.05, 0.3))
                self.gadget.unplug()
                self.settle_unplugged("the veil after a short plug (cycle %d)" % cycle)
                d.clear()
                plugged = time.monotonic()
                self.gadget.plug()
            wait_until(lambda: CONNECT in d.messages(), "connect (cycle %d)" % cycle, 60, 0.01)
            self.figures.setdefault("plug to connect message (s)", []).append(round(time.monotonic() - plugged, 3))
            self.settle_connected()
            wait_until(lambda: self.readout_shows(tenths), "the read-out after cycle %d" % cycle, 30)
            time.sleep(0.5)
            check(d.messages() == [CONNECT], "cycle %d: the device received %s" % (cycle, fmt(d.messages())))
            check(p.veil_down(), "the veil came back while connected (cycle %d)" % cycle)
        self.figures["soak plug cycles"] = cycles


def fmt(messages):
    return "[" + ", ".join(" ".join("%02X" % b for b in m) for m in messages) + "]"


def main():
    panel_binary, device_program, results = sys.argv[1:4]
    asan_binary = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] != "-" else None
    soak_cycles = int(sys.argv[5]) if len(sys.argv) > 5 else 12
    windows_exe = sys.argv[6] if len(sys.argv) > 6 and sys.argv[6] != "-" else None
    seed = shuffle_seed()
    print("lane: random seed %d (Q5_LANE_SEED)" % seed, flush=True)
    lane = Lane(panel_binary, device_program, results)
    steps = [
        ("plugged at start", lane.plugged_at_start),
        ("user changes reach the device", lane.user_changes),
        ("device's knob", lane.device_knob),
        ("unplug and plug", lane.unplug_and_plug),
        ("hostile device", lane.hostile_device),
        ("flood", lane.flood),
        ("unplug in a flood", lane.unplug_mid_flood),
        ("soak", lambda: lane.soak(soak_cycles)),
        ("quit when asked", lane.quit_when_asked),
        ("quit in a flood", lambda: lane.quit_mid_flood(panel_binary, "panel-quit")),
    ]
    if asan_binary:
        steps.append(("quit in a flood, address-sanitized panel",
                      lambda: lane.quit_mid_flood(asan_binary, "panel-asan")))
    if windows_exe:
        steps += [
            ("Windows panel: plugged at start", lambda: lane.windows_plugged_at_start(windows_exe)),
            ("Windows panel: user changes reach the device", lane.user_changes),
            ("Windows panel: device's knob", lane.device_knob),
            ("Windows panel: quit when asked", lane.windows_quit_when_asked),
        ]
    # Q5_LANE_ONLY='a|b' runs the first step and the named ones, to chase one fault.
    only = [n for n in os.environ.get("Q5_LANE_ONLY", "").split("|") if n]
    unknown = [n for n in only if n not in [step[0] for step in steps]]
    if unknown:
        # A misspelt name would otherwise pass with the first scenario alone.
        print("lane: Q5_LANE_ONLY names no scenario %s; there are: %s"
              % (", ".join(unknown), " | ".join(step[0] for step in steps)), flush=True)
        lane.device.close()
        return 1
    if only:
        steps = steps[:1] + [step for step in steps[1:] if step[0] in only]
    passed = failed = 0
    for name, step in steps:
        began = time.monotonic()
        try:
            step()
            passed += 1
            print("lane: PASS %s (%.1f s)" % (name, time.monotonic() - began), flush=True)
        except Exception as error:  # every scenario runs; a failure is reported, not fatal
            failed += 1
            print("lane: FAIL %s: %s" % (name, error), flush=True)
            traceback.print_exc()
            if lane.panel is not None:
                lane.panel.screenshot("%s/failed-%s.png" % (results, name.replace(" ", "-")))
            if lane.panel is None or not lane.panel.alive():
                break
    for key, value in lane.figures.items():
        if isinstance(value, list):
            value = "%s (mean %.3f, max %.3f)" % (value, sum(value) / len(value), max(value))
        print("lane: figure %s: %s" % (key, value), flush=True)
    print("lane: bytes checked at the device: %d" % lane.checked_bytes, flush=True)
    lane.device.close()
    if windows_exe:
        subprocess.run(["wineserver", "-k"], check=False)
    print("%d passed, %d failed" % (passed, failed), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
