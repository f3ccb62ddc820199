"""What the AT-SPI clients share: checks that collect failures, and the demo
(the real panel on a virtual Q5) driven through its standard input (plug,
unplug, level <x>, received, quit)."""

import subprocess
import sys

failures = []
_demo = None
_log = None


def check(condition, message):
    if not condition:
        print("FAIL: " + message, file=sys.stderr)
        failures.append(message)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def start_demo(binary, work):
    """Starts the demo; what it reports goes to <work>/demo.log."""
    global _demo, _log
    _log = work + "/demo.log"
    _demo = subprocess.Popen([binary, "--commands"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=open(_log, "w"), text=True, bufsize=1)


def demo_pid():
    return _demo.pid


def command(line):
    _demo.stdin.write(line + "\n")
    _demo.stdin.flush()


def received():
    """What the virtual Q5 received since the last call, as hex strings."""
    command("received")
    lines = []
    while True:
        line = _demo.stdout.readline()
        if not line:
            fail("the demo ended")
        line = line.strip()
        if line == "end":
            return lines
        lines.append(line)


def demo_running():
    return _demo.poll() is None


def end_demo():
    """Ends the demo as a user would, so that leaks are reported at the exit,
    and checks that it ended cleanly."""
    if demo_running():
        try:
            command("quit")
            _demo.wait(15)
        except (OSError, subprocess.TimeoutExpired):
            _demo.kill()
            _demo.wait()
    check(_demo.returncode == 0, "the demo ended with %s" % _demo.returncode)
    log = open(_log).read()
    faults = ("JUCE Assertion failure", "Leaked objects", "ERROR: AddressSanitizer", "runtime error:")
    check(not any(fault in log for fault in faults), "the program reported a fault:\n" + log)


def report(what):
    if failures:
        sys.exit(1)
    print(what + ": ok")
