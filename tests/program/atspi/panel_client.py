"""The panel through pyatspi, as a screen reader sees and works it.

Run by atspi_panel.sh on a session bus with at-spi2-core's accessibility bus:
    panel_client.py <demo binary> <work folder>
The demo is the real panel on a virtual Q5; it takes commands on its
standard input (plug, unplug, level <x>, received).
"""

import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from gi.repository import Atspi, GLib  # noqa: E402

from demo_session import (check, command, demo_running, end_demo, fail,  # noqa: E402
                          received, report, start_demo)

demo_binary, work = sys.argv[1], sys.argv[2]


# Wakes the main loop now and then, so that conditions which do not come
# with an event (a state read back) are looked at too.
GLib.timeout_add(20, lambda: True)


def pump(condition, seconds):
    """Runs the client's main loop until condition() holds or time is up.
    It waits for the next event rather than sleeping, so an event is taken
    (and timed) the moment it arrives."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if condition():
            return True
        if time.monotonic() > end:
            return False
        context.iteration(True)


events = []


def on_event(event):
    at = time.monotonic()
    try:
        name, role = event.source.name, event.source.getRole()
        # The client hands a value event's number on as 0; what the event
        # says is what the knob reads when it arrives.
        data = event.source.queryValue().currentValue if "accessible-value" in event.type else event.any_data
    except Exception:  # the source may be gone by now
        name, role, data = None, None, None
    events.append((at, event.type, name, role, event.detail1, data))


for kind in ("object:state-changed", "object:property-change:accessible-value",
             "object:property-change:accessible-name", "object:property-change:accessible-description",
             "object:children-changed",
             "object:text-changed", "focus:", "window:activate", "window:deactivate"):
    pyatspi.Registry.registerEventListener(on_event, kind)

start_demo(demo_binary, work)


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "Q5 Control Panel":
            return app
    return None


try:
    app = None

    def app_listed():
        global app
        app = find_app()
        return app is not None

    if not pump(app_listed, 15):
        fail("the desktop lists no application Q5 Control Panel")
    # Every answer is asked of the program, never taken from the client's cache.
    app.set_cache_mask(Atspi.Cache.NONE)
    check(app.getRole() == pyatspi.ROLE_APPLICATION, "the application's role: " + app.getRoleName())
    check(app.get_toolkit_name() == "JUCE", "toolkit name")

    frames = [w for w in app if w.name == "Q5 Control Panel"]
    if len(frames) != 1:
        fail("windows of the application: %s" % [w.name for w in app])
    frame = frames[0]
    check(frame.getRole() == pyatspi.ROLE_FRAME, "the window's role: " + frame.getRoleName())
    check(frame.parent.name == "Q5 Control Panel" and frame.parent.getRole() == pyatspi.ROLE_APPLICATION,
          "the window's parent is not the application")
    panels = [c for c in frame if c.name == "Q5 Control Panel" and c.getRole() == pyatspi.ROLE_PANEL]
    if len(panels) != 1:
        fail("the window holds %s" % [(c.name, c.getRoleName()) for c in frame])
    panel = panels[0]

    def listed(parent):
        # The count and each child are separate calls; while the veil comes
        # or goes a child can be gone by the time it is asked for.
        return [c for c in parent if c is not None]

    def controls():
        return {c.name: c for c in listed(panel)}

    def states(accessible):
        return accessible.getState()

    # The demo plugs the virtual Q5 a second after it starts.
    if not pump(lambda: "Input gain" in controls()
                and states(controls()["Input gain"]).contains(pyatspi.STATE_SENSITIVE), 10):
        fail("the controls never became reachable: %s" % list(controls()))

    # --- the controls, their roles and states while connected
    found = controls()
    names = [c.name for c in listed(panel)]
    check(names[0] == "Input gain" and names[2:] == ["Instrument input", "Line input", "Headphones muted",
                                                     "Settings", "Minimise", "Hide"],
          "the controls in order: %s" % names)
    readout = panel[1]
    expected = [
        ("Input gain", pyatspi.ROLE_SLIDER, []),
        (readout.name, pyatspi.ROLE_LABEL, []),
        ("Instrument input", pyatspi.ROLE_TOGGLE_BUTTON, [pyatspi.STATE_CHECKABLE]),
        ("Line input", pyatspi.ROLE_TOGGLE_BUTTON, [pyatspi.STATE_CHECKABLE]),
        ("Headphones muted", pyatspi.ROLE_TOGGLE_BUTTON, [pyatspi.STATE_CHECKABLE]),
        ("Settings", pyatspi.ROLE_PUSH_BUTTON, []),
        ("Minimise", pyatspi.ROLE_PUSH_BUTTON, []),
        ("Hide", pyatspi.ROLE_PUSH_BUTTON, []),
    ]
    for name, role, extra in expected:
        control = found[name]
        check(control.getRole() == role, "%s: role %s" % (name, control.getRoleName()))
        for state in [pyatspi.STATE_ENABLED, pyatspi.STATE_SENSITIVE, pyatspi.STATE_SHOWING,
                      pyatspi.STATE_VISIBLE, pyatspi.STATE_FOCUSABLE] + extra:
            check(states(control).contains(state), "%s lacks %s" % (name, state))
        check(control.parent.name == "Q5 Control Panel", "%s: parent %s" % (name, control.parent.name))
        extents = control.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        check(0 <= extents.x < 580 and 0 <= extents.y < 300 and extents.width > 0,
              "%s: extents in the window %s" % (name, extents))

    # Where each thing is: the same place in screen and window coordinates,
    # and the control found at its own centre.
    frame_at = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    for name in ("Settings", "Hide", "Instrument input"):
        component = found[name].queryComponent()
        screen = component.getExtents(pyatspi.DESKTOP_COORDS)
        window_at = component.getExtents(pyatspi.WINDOW_COORDS)
        check((screen.x - frame_at.x, screen.y - frame_at.y) == (window_at.x, window_at.y),
              "%s: screen %s, window %s, frame %s" % (name, screen, window_at, frame_at))
        cx, cy = window_at.x + window_at.width // 2, window_at.y + window_at.height // 2
        check(component.contains(cx, cy, pyatspi.WINDOW_COORDS), "%s does not contain its centre" % name)
        at = panel.queryComponent().getAccessibleAtPoint(cx, cy, pyatspi.WINDOW_COORDS)
        check(at is not None and at.name == name, "at the centre of %s: %s" % (name, at and at.name))

    knob = found["Input gain"]
    value = knob.queryValue()
    check((value.minimumValue, value.maximumValue) == (0.0, 26.0), "knob range")
    check(abs(value.minimumIncrement - 0.1) < 1e-9, "knob increment %s" % value.minimumIncrement)
    check(readout.queryText().getText(0, -1) == readout.name, "the read-out's text")
    sources = [found["Instrument input"], found["Line input"]]
    checked = [states(s).contains(pyatspi.STATE_CHECKED) for s in sources]
    check(checked.count(True) == 1, "exactly one source checked: %s" % checked)
    check(not states(found["Headphones muted"]).contains(pyatspi.STATE_CHECKED), "headphones muted")

    # --- the unchecked source's action sends the source message
    received()
    off = sources[checked.index(False)]
    action = off.queryAction()
    check(action.nActions >= 1 and action.getName(0) == "press", "the action's name: " + action.getName(0))
    del events[:]
    action.doAction(0)
    check(pump(lambda: states(off).contains(pyatspi.STATE_CHECKED), 5), "the action did not check the source")
    sent = received()
    check(len(sent) == 1 and sent[0].startswith("f0 00 30 13 21 00 05"), "after the action, sent %s" % sent)
    check(pump(lambda: any(e[1] == "object:state-changed:checked" and e[2] == off.name and e[4] == 1
                           for e in events), 3), "no checked event for the source pressed")

    # --- setting the knob sends what turning it does
    value.currentValue = 12.3
    sent = received()
    check(len(sent) == 1 and sent[0].startswith("f0 00 30 13 22 00 06 00 7b"), "after setting 12.3, sent %s" % sent)
    check(abs(value.currentValue - 12.3) < 1e-9, "the knob reads %s" % value.currentValue)
    check(pump(lambda: readout.name == "12.3", 3), "the read-out says %s" % readout.name)

    # --- a level from the device: a value-changed event with the new value
    command("level 5")
    pump(lambda: abs(value.currentValue - 5.0) < 1e-9, 5)
    del events[:]
    sent_at = time.monotonic()
    command("level 12.3")

    def value_event():
        return [e for e in events if e[1] == "object:property-change:accessible-value" and e[2] == "Input gain"]

    check(pump(value_event, 5), "no value-changed event after a device level")
    if value_event():
        event = value_event()[0]
        check(abs(float(event[5]) - 12.3) < 1e-9, "the value event carries %s" % event[5])
        print("device level to value-changed event: %.1f ms" % ((event[0] - sent_at) * 1000))
    check(pump(lambda: any(e[1] == "object:property-change:accessible-name" and e[2] == "12.3" for e in events),
               3), "no name-changed event for the read-out")
    check(pump(lambda: any(e[1] == "object:text-changed:insert" and e[2] == "12.3" and e[5] == "12.3"
                           for e in events), 3), "no text-inserted event for the read-out")

    # --- keyboard focus: the window activated, the knob focused, Tab onwards
    window = subprocess.run(["xdotool", "search", "--name", "^Q5 Control Panel$"], capture_output=True,
                            text=True).stdout.split()
    window = [w for w in window
              if "580" in subprocess.run(["xdotool", "getwindowgeometry", w], capture_output=True,
                                         text=True).stdout]
    if not window:
        fail("no panel window on the display")
    # From the device's window to the panel's: one deactivates, the other activates.
    other = subprocess.run(["xdotool", "search", "--name", "^Virtual Q5$"], capture_output=True,
                           text=True).stdout.split()
    if other:
        subprocess.run(["xdotool", "windowactivate", "--sync", other[0]], check=False)
    check(pump(lambda: not states(frame).contains(pyatspi.STATE_ACTIVE), 5), "the panel stays active")
    del events[:]
    subprocess.run(["xdotool", "windowactivate", "--sync", window[0]], check=False)
    check(pump(lambda: states(frame).contains(pyatspi.STATE_ACTIVE), 5), "the window is not active")
    check(pump(lambda: any(e[1] == "window:activate" and e[2] == "Q5 Control Panel" for e in events), 3),
          "no window:activate event")
    check(knob.queryComponent().grabFocus(), "GrabFocus on the knob")
    check(pump(lambda: states(knob).contains(pyatspi.STATE_FOCUSED), 3), "the knob is not focused")
    del events[:]
    subprocess.run(["xdotool", "key", "--window", window[0], "Tab"], check=False)

    def focused_events(name):
        return [e for e in events if e[1] == "object:state-changed:focused" and e[4] == 1 and e[2] == name]

    check(pump(lambda: focused_events(readout.name), 5), "Tab: no focus event for the read-out (%s)" %
          [e[1:3] for e in events])
    check(any(e[1] == "object:state-changed:focused" and e[4] == 0 and e[2] == "Input gain" for e in events),
          "Tab: no focus loss for the knob")
    subprocess.run(["xdotool", "key", "--window", window[0], "Tab"], check=False)
    check(pump(lambda: focused_events("Instrument input"), 5), "second Tab: no focus event for the source")

    # --- the window minimised: nothing in it is showing; back when restored
    del events[:]
    found["Minimise"].queryAction().doAction(0)
    check(pump(lambda: not states(frame).contains(pyatspi.STATE_SHOWING)
               and not states(knob).contains(pyatspi.STATE_SHOWING), 5), "minimised, the window still shows")
    check(pump(lambda: any(e[1] == "object:state-changed:showing" and e[4] == 0 and e[2] == "Input gain"
                           for e in events), 3), "no showing event for the knob at the minimise")
    # Mapped again, then activated: activating alone can wait a long time on
    # a window that is still iconic.
    subprocess.run(["xdotool", "windowmap", "--sync", window[0]], check=False)
    subprocess.run(["xdotool", "windowactivate", window[0]], check=False)
    check(pump(lambda: states(frame).contains(pyatspi.STATE_SHOWING)
               and states(knob).contains(pyatspi.STATE_SHOWING), 5), "restored, the window does not show")

    # --- unplugged: the veil is up, the covered controls not sensitive
    del events[:]
    command("unplug")
    check(pump(lambda: [c.name for c in listed(panel)] == ["Disconnected", "Settings", "Minimise", "Hide"], 10),
          "veiled panel lists %s" % [c.name for c in listed(panel)])
    for control in [knob] + sources:
        s = states(control)
        check(not s.contains(pyatspi.STATE_SENSITIVE) and not s.contains(pyatspi.STATE_SHOWING),
              "%s still sensitive or showing under the veil" % control.name)
    # Events come in their own pass after the change: wait for them too.
    check(pump(lambda: any(e[1] == "object:state-changed:sensitive" and e[4] == 0 and e[2] == "Input gain"
                           for e in events), 10),
          "no sensitive event for the knob at the unplug")
    check(any(e[1].startswith("object:children-changed:add") for e in events), "no children-changed at the unplug")
    check("not connected" in panel.description, "the panel's description: " + panel.description)
    check(any(e[1] == "object:property-change:accessible-description" and e[2] == "Q5 Control Panel"
              for e in events), "no description event for the panel at the unplug")
    banner = panel[0]
    check(banner.getRole() == pyatspi.ROLE_IMAGE and "not connected" in banner.description,
          "the banner: %s %s" % (banner.getRoleName(), banner.description))

    command("plug")
    check(pump(lambda: states(knob).contains(pyatspi.STATE_SENSITIVE), 10), "the knob came not back after the plug")
    check(pump(lambda: any(e[1] == "object:state-changed:sensitive" and e[4] == 1 and e[2] == "Input gain"
                           for e in events), 10),
          "no sensitive event for the knob at the plug")
    check(pump(lambda: panel.description == "The Q5 is connected.", 5), "connected, the panel says " + panel.description)

    check(demo_running(), "the demo ended")
finally:
    end_demo()

report("panel over AT-SPI")
