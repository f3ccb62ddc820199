#!/usr/bin/python3
# Where one process's resident memory goes against another's: sums the Rss of
# /proc/PID/smaps by mapping (a library, a font file, the program, the heap,
# anonymous memory, stacks) and prints the rows where they differ most.
#   tools/latency/resident.py PID LABEL PID LABEL
import collections
import os
import sys


def by_mapping(pid):
    exe = os.path.realpath("/proc/%s/exe" % pid)
    rows = collections.Counter()
    name = None
    for line in open("/proc/%s/smaps" % pid):
        fields = line.split()
        if not fields[0].endswith(":"):
            path = " ".join(fields[5:])
            if path == exe:
                name = "the program's own pages"
            elif path.startswith("/SYSV"):
                name = "shared memory (the window's backing image)"
            elif path.startswith("/"):
                base = os.path.basename(path)
                if path.startswith("/usr/share/fonts") or base.endswith((".ttf", ".otf", ".pfb")):
                    name = "font files"
                elif ".so" in base:
                    name = base.split(".so")[0]
                else:
                    name = path
            elif path.startswith("["):
                name = path if path in ("[heap]", "[stack]") else "[%s]" % path.strip("[]").split(":")[0]
            else:
                name = "anonymous"
        elif fields[0] == "Rss:":
            rows[name] += int(fields[1])
    return rows


a_pid, a_label, b_pid, b_label = sys.argv[1:5]
a, b = by_mapping(a_pid), by_mapping(b_pid)
print("| where | %s (kB) | %s (kB) | difference (kB) |" % (a_label, b_label))
print("|---|---|---|---|")
keys = sorted(set(a) | set(b), key=lambda k: -(a[k] - b[k]))
rest_a = rest_b = 0
for k in keys:
    if abs(a[k] - b[k]) >= 64:
        print("| %s | %d | %d | %+d |" % (k, a[k], b[k], a[k] - b[k]))
    else:
        rest_a += a[k]
        rest_b += b[k]
print("| everything else | %d | %d | %+d |" % (rest_a, rest_b, rest_a - rest_b))
print("| total | %d | %d | %+d |" % (sum(a.values()), sum(b.values()), sum(a.values()) - sum(b.values())))
