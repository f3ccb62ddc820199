#!/usr/bin/python3
"""Inside the USB lane's guest: what the shipped panel costs while connected
to the emulated Q5 and nothing happens, then, as the baseline measured on
the same emulated machine, after the Q5 is unplugged. Prints "<cpu %>
<wake-ups/s>" for each of RUNS windows of SECONDS, the panel shown. A
measurement, not a test: the guest runs under software emulation, so its CPU
figures are the emulated machine's; the wake-ups are the panel's own.
    idle.py PANEL DEVICE RESULTS RUNS SECONDS
"""
import os
import subprocess
import sys
import time

from q5lane import Device, Gadget, Panel, panel_ports, wait_until

panel_binary, device_program, results, runs, seconds = sys.argv[1:6]
here = os.path.dirname(os.path.abspath(__file__))
idle_cost = os.path.join(here, "..", "..", "tools", "idle-cost.py")

gadget = Gadget()
gadget.plug()
wait_until(gadget.host_card_present, "the host to enumerate the Q5", 60, 0.2)
device = Device(device_program, "Q5Gadget")
panel = Panel(panel_binary, os.path.join(results, "idle.log"))
wait_until(lambda: device.state()["connects"] >= 1, "the panel's connect message", 120, 0.2)
wait_until(panel.veil_down, "the veil to go", 60, 0.2)


def measure(state):
    # The fade's last ticks and the window's last repaint work, then the rest.
    time.sleep(8)
    for run in range(int(runs)):
        out = subprocess.run(["/usr/bin/python3", idle_cost, str(panel.process.pid), seconds],
                             capture_output=True, text=True).stdout.strip()
        print("idle: %s, shown, run %d: %s" % (state, run + 1, out), flush=True)


measure("connected")
# Which threads the wake-ups belong to, over one more window.
out = subprocess.run(["/usr/bin/python3", idle_cost, str(panel.process.pid), seconds, "--threads"],
                     capture_output=True, text=True).stdout.rstrip()
print("\n".join("idle: by thread: " + line.strip() for line in out.splitlines()[1:]), flush=True)
print("idle: connect messages at the device: %d" % device.state()["connects"], flush=True)

gadget.unplug()
wait_until(panel.veil_up, "the veil after the unplug", 60, 0.2)
wait_until(lambda: panel_ports() == [], "the panel's ports to close", 30, 0.2)
measure("unplugged")
panel.process.terminate()
device.close()
