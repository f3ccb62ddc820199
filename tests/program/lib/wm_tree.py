#!/usr/bin/python3
"""Reads an i3 or sway window tree (their IPC's get_tree, the same format) on
stdin and prints the first window whose field KEY reads VALUE as
"x y width height border floating", floating 1 for a floating window; exits
with 1 when there is none.

    i3-msg -t get_tree | wm_tree.py window 4194314
    swaymsg -t get_tree | wm_tree.py name "Q5 Control Panel"
"""
import json
import sys

key, value = sys.argv[1], sys.argv[2]


def walk(node, floating):
    if str(node.get(key)) == value:
        r = node["rect"]
        print(r["x"], r["y"], r["width"], r["height"], node.get("border"), int(floating))
        sys.exit(0)
    for child in node.get("nodes", []):
        walk(child, floating)
    for child in node.get("floating_nodes", []):
        walk(child, True)


walk(json.load(sys.stdin), False)
sys.exit(1)
