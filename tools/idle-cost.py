#!/usr/bin/python3
# Prints "<cpu %> <wake-ups/s>" for a running process over the given seconds:
# CPU time summed over every thread (schedstat, in ns) as a share of one core,
# and wake-ups as the voluntary context switches of all its threads, i.e. the
# times a thread went to sleep and was woken again. The process-wide figures
# in /proc/PID/stat and /proc/PID/status do not follow the live threads on
# every kernel, so each thread is read on its own. A thread that starts
# during the interval counts from zero; one that ends is counted as far as the
# last reading that saw it.
# With --threads, each thread's own wake-ups per second follow, by name.
#   tools/idle-cost.py <pid> <seconds> [--threads]
import os
import sys
import time


def threads(pid):
    result = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                cpu_ns = int(f.read().split()[0])
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                switches = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
        except (FileNotFoundError, ProcessLookupError, StopIteration):
            continue  # the thread ended while being read
        result[tid] = (cpu_ns, switches)
    return result


def main():
    pid, seconds = int(sys.argv[1]), float(sys.argv[2])
    start = threads(pid)
    t0 = time.monotonic()
    latest = dict(start)
    # Read every second, so threads that end early still count up to then.
    while time.monotonic() - t0 < seconds:
        time.sleep(min(1.0, seconds - (time.monotonic() - t0)))
        latest.update(threads(pid))
    elapsed = time.monotonic() - t0
    cpu_ns = sum(latest[t][0] - start.get(t, (0, 0))[0] for t in latest)
    switches = sum(latest[t][1] - start.get(t, (0, 0))[1] for t in latest)
    print("%.2f %.1f" % (100.0 * cpu_ns / 1e9 / elapsed, switches / elapsed))
    if "--threads" in sys.argv[3:]:
        for tid in sorted(latest, key=int):
            woken = latest[tid][1] - start.get(tid, (0, 0))[1]
            print("  %s %s: %.1f" % (tid, thread_name(pid, tid), woken / elapsed))


def thread_name(pid, tid):
    try:
        with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
            return f.read().strip()
    except (FileNotFoundError, ProcessLookupError):
        return "(ended)"


main()
