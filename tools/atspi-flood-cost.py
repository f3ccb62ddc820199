#!/usr/bin/python3
# What a flood of level messages from the device costs the panel with and
# without assistive technology. Runs the demo (the real panel on a virtual
# Q5) on a private session bus in each of these settings:
#   none      no accessibility bus at all
#   off       at-spi2-core's launcher, bus and registry running, accessibility
#             off (IsEnabled false), as a desktop has them in every session
#   listened  the same, accessibility on and a client registered for the
#             events a screen reader takes ("object:", "focus:", "window:")
# and in each has the virtual Q5 send RATE level messages a second for
# SECONDS, measuring the CPU time of all the demo's threads (each thread's
# schedstat) over the flood, and of the accessibility bus's daemon. In the
# "listened" setting it also counts the value-changed events the client
# received. The settings take turns run by run, so that a change in the
# machine's load falls on all of them; it prints each run and then minimum /
# median / maximum per setting, and the load average before and after.
#
#   tools/with-display.sh /usr/bin/python3 tools/atspi-flood-cost.py \
#       [--runs 5] [--seconds 10] [--rate 200] [--settings none,off,listened] \
#       DEMO [OTHER_DEMO ...]
# Several demo binaries (e.g. one built before a change) are measured in the
# same turns.
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from gi.repository import Gio, GLib

FLAGS = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION


def cpu_ns(pid):
    """CPU time of all the process's threads so far, in nanoseconds."""
    total = 0
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except FileNotFoundError:
        return 0
    for tid in tids:
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


class Session:
    """A private session bus, and at-spi2-core's launcher on it if wanted."""

    def __init__(self, with_launcher):
        self.work = tempfile.mkdtemp(prefix="q5-flood-")
        self.env = dict(os.environ, XDG_CONFIG_HOME=self.work + "/config")
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             capture_output=True, text=True, env=self.env, check=True).stdout.split("\n")
        self.address, self.daemon = out[0].strip(), int(out[1])
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        self.bus = Gio.DBusConnection.new_for_address_sync(self.address, FLAGS, None, None)
        self.a11y = None
        self.a11y_daemon = None
        if with_launcher:
            self.a11y_address = self.call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")[0]
            self.a11y = Gio.DBusConnection.new_for_address_sync(self.a11y_address, FLAGS, None, None)
            # The registry starts when it is first asked, as on a desktop.
            self.call_a11y("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                           "org.a11y.atspi.Accessible", "GetChildren")
            self.a11y_daemon = self.call_a11y("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                              GLib.Variant("(s)", ("org.freedesktop.DBus",)))[0]

    def call(self, dest, path, interface, method, args=None):
        return self.bus.call_sync(dest, path, interface, method, args, None, Gio.DBusCallFlags.NONE, 5000,
                                  None).unpack()

    def call_a11y(self, dest, path, interface, method, args=None):
        return self.a11y.call_sync(dest, path, interface, method, args, None, Gio.DBusCallFlags.NONE, 5000,
                                   None).unpack()

    def enable(self):
        self.call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))))

    def close(self):
        for bus in (self.a11y, self.bus):
            if bus is not None:
                bus.close_sync(None)
        # The launcher ends with the session bus, and takes its bus along.
        os.kill(self.daemon, signal.SIGTERM)
        shutil.rmtree(self.work, ignore_errors=True)


def app_on(session):
    for name, path in session.call_a11y("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                        "org.a11y.atspi.Accessible", "GetChildren")[0]:
        try:
            if session.call_a11y(name, path, "org.freedesktop.DBus.Properties", "Get",
                                 GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")))[0] \
                    == "Q5 Control Panel":
                return name
        except GLib.Error:
            pass
    return None


def measure(demo, setting, seconds, rate):
    session = Session(with_launcher=setting != "none")
    listener, events = None, [0]
    proc = subprocess.Popen([demo, "--commands"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, bufsize=1, env=session.env)

    def command(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    def synced():
        command("received")
        while proc.stdout.readline().strip() not in ("end", ""):
            pass

    try:
        if setting == "listened":
            session.enable()
            listener = Gio.DBusConnection.new_for_address_sync(session.a11y_address, FLAGS, None, None)
            for kind in ("object:", "focus:", "window:"):
                listener.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                   "org.a11y.atspi.Registry", "RegisterEvent",
                                   GLib.Variant("(sass)", (kind, [], "")), None, Gio.DBusCallFlags.NONE, 5000,
                                   None)
            end = time.monotonic() + 15
            while app_on(session) is None and time.monotonic() < end:
                time.sleep(0.1)
            app = app_on(session)
            if app is None:
                raise RuntimeError("the panel was not embedded")

            def take(*args):
                if args[5].unpack()[0] == "accessible-value":
                    events[0] += 1

            listener.signal_subscribe(app, "org.a11y.atspi.Event.Object", "PropertyChange", None, None,
                                      Gio.DBusSignalFlags.NONE, take)
        # The demo plugs the virtual Q5 a second after it starts; then rest.
        time.sleep(3)
        synced()
        daemon = session.a11y_daemon
        start = (time.monotonic(), cpu_ns(proc.pid), cpu_ns(daemon) if daemon else 0)
        sent, step = 0, 1.0 / rate
        while time.monotonic() - start[0] < seconds:
            command("level %.1f" % (7.7 + (sent % 2) / 10))
            sent += 1
            time.sleep(max(0.0, start[0] + sent * step - time.monotonic()))
        synced()
        elapsed = time.monotonic() - start[0]
        result = {"cpu": 100.0 * (cpu_ns(proc.pid) - start[1]) / 1e9 / elapsed,
                  "bus": 100.0 * (cpu_ns(daemon) - start[2]) / 1e9 / elapsed if daemon else 0.0,
                  "sent": sent}
        if listener is not None:
            # Events still on their way are let in before counting.
            context = GLib.MainContext.default()
            end = time.monotonic() + 2
            while time.monotonic() < end:
                while context.pending():
                    context.iteration(False)
                time.sleep(0.05)
            result["events"] = events[0]
        return result
    finally:
        try:
            command("quit")
            proc.wait(10)
        except (OSError, subprocess.TimeoutExpired):
            proc.kill()
            proc.wait()
        if listener is not None:
            listener.close_sync(None)
        session.close()


def spread(values):
    values = sorted(values)
    return "%.2f / %.2f / %.2f" % (values[0], values[len(values) // 2], values[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("demos", nargs="+")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--rate", type=float, default=200)
    parser.add_argument("--settings", default="none,off,listened")
    args = parser.parse_args()
    settings = args.settings.split(",")
    cases = [(d, s) for d in args.demos for s in settings]
    results = {case: [] for case in cases}
    print("load average before: %s" % open("/proc/loadavg").read().strip(), flush=True)
    for run in range(args.runs):
        # Each run starts the turn at another setting.
        order = cases[run % len(cases):] + cases[:run % len(cases)]
        for demo, setting in order:
            r = measure(demo, setting, args.seconds, args.rate)
            results[(demo, setting)].append(r)
            print("run %d  %-9s %-40s demo %.2f %%  a11y bus %.2f %%  levels %d%s"
                  % (run + 1, setting, os.path.basename(demo)[-40:], r["cpu"], r["bus"], r["sent"],
                     "  value events %d" % r["events"] if "events" in r else ""), flush=True)
    print("load average after: %s" % open("/proc/loadavg").read().strip())
    print("\nmin / median / max, %% of one core, %d runs, %g level messages a second for %g s"
          % (args.runs, args.rate, args.seconds))
    for demo, setting in cases:
        rs = results[(demo, setting)]
        line = "%-9s %s  demo %s  a11y bus %s" % (setting, demo, spread([r["cpu"] for r in rs]),
                                                 spread([r["bus"] for r in rs]))
        if "events" in rs[0]:
            line += "  value events %s of %s levels" % (spread([r["events"] for r in rs]),
                                                         spread([r["sent"] for r in rs]))
        print(line)


if __name__ == "__main__":
    sys.exit(main())
