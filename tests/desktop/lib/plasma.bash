# Shared by the KDE Plasma lane: Plasma 5 on X11 in a private Xvfb (kwin_x11
# compositing on llvmpipe, plasmashell's first-run layout, kded5 as the
# StatusNotifierWatcher, xembedsniproxy), the tray's place as the shell's
# script interface tells it, screenshots, and the pointer through XTest.
# Expects $dir (the session's folder), $work, $pids and x11-checks.bash
# (fail, within).

background=336699
screen_w=1280
screen_h=800

start_plasma() {
    # What a Plasma login sets; kded5 loads the watcher (a second-phase
    # module) only in a full KDE session. KDE_DEBUG keeps crash dialogs away.
    export QT_QPA_PLATFORM=xcb KDE_DEBUG=1 KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 \
        XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE DESKTOP_SESSION=plasma XDG_SESSION_TYPE=x11

    start_xvfb "$screen_w" "$screen_h"

    dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$dir/bus.address" 4>"$dir/bus.pid"
    DBUS_SESSION_BUS_ADDRESS=$(cat "$dir/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
    bus_pid=$(cat "$dir/bus.pid")

    kwin_x11 --replace >"$dir/kwin.log" 2>&1 &
    pids+=("$!")
    within 10000 compositing || fail "kwin_x11 did not composite: $(tail -20 "$dir/kwin.log")"
    kded5 >"$dir/kded.log" 2>&1 &
    pids+=("$!")
    plasmashell --no-respawn >"$dir/plasmashell.log" 2>&1 &
    plasma_pid=$!
    pids+=("$plasma_pid")
    xembedsniproxy >"$dir/xembedsniproxy.log" 2>&1 &
    pids+=("$!")

    within 45000 tray_rect >/dev/null || fail "plasmashell laid out no System Tray: $(tail -20 "$dir/plasmashell.log")"
    within 10000 tray_hosted || fail "no StatusNotifierWatcher with Plasma's tray as its host: $(tail -20 "$dir/kded.log")"
    plasma_script "for (const d of desktops()) {
        d.wallpaperPlugin = 'org.kde.color';
        d.currentConfigGroup = ['Wallpaper', 'org.kde.color', 'General'];
        d.writeConfig('Color', '#$background');
    }" >/dev/null
    desktop_painted() { [ "$(pixel_at 4 4)" = "$background" ]; }
    within 10000 desktop_painted || fail "the wallpaper did not turn #$background"
}

compositing() {
    [ "$(qdbus org.kde.KWin /Compositor org.freedesktop.DBus.Properties.Get org.kde.kwin.Compositing active 2>/dev/null)" = true ]
}

plasma_script() { qdbus org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.evaluateScript "$1" 2>&1; }

# "x y w h": the System Tray in the bottom panel, on the screen.
tray_rect() {
    local rect
    rect=$(plasma_script "const p = panels()[0];
        const t = p.widgets('org.kde.plasma.systemtray')[0];
        const s = screenGeometry(p.screen);
        const g = t.geometry;
        if (p.location == 'bottom' && g.width > 0)
            print([s.x + g.x, s.y + s.height - p.height + g.y, g.width, g.height].map(Math.round).join(' '));")
    [[ "$rect" =~ ^[0-9]+\ [0-9]+\ [0-9]+\ [0-9]+$ ]] && echo "$rect"
}

# "x y w h": the task manager in the bottom panel, on the screen.
tasks_rect() {
    local rect
    rect=$(plasma_script "const p = panels()[0];
        const t = p.widgets('org.kde.plasma.icontasks').concat(p.widgets('org.kde.plasma.taskmanager'))[0];
        const s = screenGeometry(p.screen);
        if (t && p.location == 'bottom' && t.geometry.width > 0)
            print([s.x + t.geometry.x, s.y + s.height - p.height + t.geometry.y, t.geometry.width,
                   t.geometry.height].map(Math.round).join(' '));")
    [[ "$rect" =~ ^[0-9]+\ [0-9]+\ [0-9]+\ [0-9]+$ ]] && echo "$rect"
}

# "count x y w h": the pixels of screenshot NAME within the region "x y w h"
# in the program icon's orange-red, and their box.
accent_in() {
    python3 - "$dir/$1.png" $2 <<'PY'
import subprocess, sys
path = sys.argv[1]
x, y, w, h = map(int, sys.argv[2:6])
raw = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                     capture_output=True, check=True).stdout
xs, ys = [], []
for i in range(0, len(raw) - 2, 3):
    r, g, b = raw[i:i + 3]
    if r >= 0xc0 and 0x20 <= g <= 0x80 and b <= 0x50:
        xs.append(x + i // 3 % w)
        ys.append(y + i // 3 // w)
box = (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1) if xs else (0, 0, 0, 0)
print(len(xs), *box)
PY
}

# The window is the program's: it carries the icon itself (_NET_WM_ICON, what
# KWin shows for it), the service index that Plasma's task manager asks has
# one desktop entry whose StartupWMClass is the window's WM_CLASS class,
# and the task manager's button for it shows the icon (its orange-red came
# into the task manager with the window; screenshot BEFORE was taken before
# the panel started). The screen with the button hovered, where its tooltip
# names the program, is kept as identity.png.
check_identity() {
    local sizes class entries tasks count bx by bw bh
    sizes=$(window_icon_sizes "$main")
    [ "$sizes" = "16 32 48 64" ] || fail "the panel's window has no _NET_WM_ICON of its own: sizes [$sizes]"
    class=$(xprop -id "$main" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p')
    entries=$(ktraderclient5 --servicetype Application --constraint "StartupWMClass == '$class'" 2>/dev/null |
        sed -n "s/^DesktopEntryName : '\(.*\)'$/\1/p")
    [ "$entries" = com.velmora.q5controlpanel ] ||
        fail "the entries whose StartupWMClass is the window's class '$class': [$entries], not com.velmora.q5controlpanel"
    tasks=$(tasks_rect) || fail "plasmashell laid out no task manager"
    read -r count _ <<<"$(accent_in "$1" "$tasks")"
    [ "$count" -lt 20 ] || fail "the task manager showed the icon's orange-red before the panel started ($count pixels)"
    shown_in_tasks() {
        shot tasks
        read -r count bx by bw bh <<<"$(accent_in tasks "$tasks")"
        [ "$count" -ge 20 ]
    }
    within 5000 shown_in_tasks || fail "the task manager at $tasks shows no button with the program's icon"
    echo "identity: entry $entries for class '$class', _NET_WM_ICON of $sizes px, task button icon at $bx,$by ${bw}x$bh"
    # For the eye only: the tooltip takes its time and is not checked.
    xdotool mousemove $((bx + bw / 2)) $((by + bh / 2))
    sleep 4
    shot identity
    pointer_away
}

watcher_call() {
    qdbus org.kde.StatusNotifierWatcher /StatusNotifierWatcher "org.kde.StatusNotifierWatcher.$1" 2>&1
}
tray_hosted() { [ "$(watcher_call IsStatusNotifierHostRegistered)" = true ]; }
# Whether the watcher lists an item of the panel ($pid), by whichever of its
# bus names it registered.
item_listed() {
    local entry
    for entry in $(watcher_call RegisteredStatusNotifierItems); do
        [ "$(qdbus org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID \
            "${entry%%/*}" 2>/dev/null)" = "$pid" ] && return 0
    done
    return 1
}
watcher_gone() { ! qdbus | grep -q "org.kde.StatusNotifierWatcher$"; }
kded_module() { [ "$(qdbus org.kde.kded5 /kded "org.kde.kded5.$1" statusnotifierwatcher 2>&1)" = true ]; }

# Whether the colour RRGGBB is dark: below the middle grey.
dark() { [ $((16#${1:0:2} + 16#${1:2:2} + 16#${1:4:2})) -lt 384 ]; }

shot() { import -window root "$dir/$1.png"; }
pixel_at() {
    import -window root -crop "1x1+$1+$2" +repage -depth 8 rgb:- | od -An -tx1 | tr -d ' \n'
}

# Takes screenshot NAME once the region "x y w h" has held still for a moment:
# icons fade in, and the theme's colours reach the panel in steps.
still_shot() {
    local name=$1 region
    region=$(awk '{ printf "%dx%d+%d+%d", $3, $4, $1, $2 }' <<<"$2")
    held_still() {
        shot "$name"
        local now
        # KWin shows a black screen for a moment when it starts compositing again.
        [ "$(convert "$dir/$name.png" -crop 1x1+4+4 +repage -depth 8 rgb:- | od -An -tx1 | tr -d ' \n')" = "$background" ] || return 1
        now=$(convert "$dir/$name.png" -crop "$region" +repage -depth 8 rgb:- | md5sum)
        [ "$now" = "${last:-}" ] && return 0
        last=$now
        sleep 0.3
        return 1
    }
    last=""
    within 5000 held_still || fail "the region $2 did not hold still"
}

# The box "x y w h" of the icon that came into the tray between the
# screenshots BEFORE and AFTER, taken with the tray at BEFORE_RECT and
# AFTER_RECT. The tray grows to the left to make room, and the icons before
# the new one in its order move left with it (by a pixel more or less): of
# the icons in what changed, the new one is the one that is no icon of
# BEFORE moved sideways.
new_icon_box() {
    local before=$1 after=$2 bx by bw bh ax ay aw ah changed
    read -r bx by bw bh <<<"$3"
    read -r ax ay aw ah <<<"$4"
    [ "$ax" -lt "$bx" ] || fail "no new place in the tray for the item ($3, then $4)"
    changed=$(python3 "$dir/lib/contrast.py" box "$dir/$before.png" "$dir/$after.png" "$ax" "$ay" "$aw" "$ah")
    [ -n "$changed" ] || fail "nothing came into the tray ($3, then $4)"
    python3 - "$dir/$before.png" "$dir/$after.png" "$ax $ay $aw $ah" "$changed" $((bx - ax)) <<'PY'
import collections, subprocess, sys
def pixels(path, x, y, w, h):
    raw = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    return [[raw[(j * w + i) * 3:(j * w + i) * 3 + 3] for i in range(w)] for j in range(h)]
x, y, w, h = map(int, sys.argv[3].split())
cx, _, cw, _ = map(int, sys.argv[4].split())
grown = int(sys.argv[5])
before, after = pixels(sys.argv[1], x, y, w, h), pixels(sys.argv[2], x, y, w, h)
bar = collections.Counter(p for row in after for p in row).most_common(1)[0][0]
# The icons: runs of columns with something on the bar, one column apart at most.
inked = [i for i in range(cx - x, cx - x + cw) if any(row[i] != bar for row in after)]
icons = []
for i in inked:
    if icons and i - icons[-1][-1] <= 2:
        icons[-1].append(i)
    else:
        icons.append([i])
def moved(cols):
    first, last = cols[0], cols[-1]
    for shift in range(-3, grown + 4):
        if 0 <= first + shift and last + shift < w and all(
                after[j][first:last + 1] == before[j][first + shift:last + shift + 1] for j in range(h)):
            return True
    return False
new = [cols for cols in icons if not moved(cols)]
if len(new) == 1:
    cols = new[0]
    rows = [j for j in range(h) if any(after[j][i] != bar for i in cols)]
    print(x + cols[0], y + rows[0], cols[-1] - cols[0] + 1, rows[-1] - rows[0] + 1)
else:
    print("icons at columns", [(x + c[0], x + c[-1]) for c in icons], "of which new:", len(new), file=sys.stderr)
PY
}

# Pointer and pixels for the tray's icon found last: $icon ("x y w h").
icon_centre() { awk '{ print $1 + int($3 / 2), $2 + int($4 / 2) }' <<<"$icon"; }
pointer_away() { xdotool mousemove 640 20; }

# Left click on the icon: Plasma asks the item to Activate.
click_icon() {
    local cx cy
    read -r cx cy <<<"$(icon_centre)"
    xdotool mousemove "$cx" "$cy"
    sleep 0.2
    xdotool click 1
    pointer_away
}

# Plasma's menu for the item (its dbusmenu): plasmashell's mapped popup menu.
menu_window() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$plasma_pid" 2>/dev/null || true); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "_NET_WM_WINDOW_TYPE_POPUP_MENU" && echo "$w" && return 0
    done
    return 1
}
no_menu() { ! menu_window >/dev/null; }

# Opens the item's menu with a right click on its icon and chooses its Nth
# entry of two ("Show", "Exit").
choose_in_item_menu() {
    local cx cy menu mx my mh mw
    read -r cx cy <<<"$(icon_centre)"
    xdotool mousemove "$cx" "$cy"
    sleep 0.2
    xdotool click 3
    within 5000 menu_window >/dev/null || fail "the icon's right click opened no menu"
    menu=$(menu_window)
    read -r mx my <<<"$(position "$menu" | tr , ' ')"
    mw=$(attr "$menu" Width)
    mh=$(attr "$menu" Height)
    xdotool mousemove $((mx + mw / 2)) $((my + mh * (2 * $1 - 1) / 4))
    sleep 0.2
    xdotool click 1
    within 3000 no_menu || fail "the item's menu stayed open"
    pointer_away
}

# The panel ($main) floats at 580 by 300 with nothing of KWin's around it (no
# title bar, border or shadow: the desktop shows in a band all round), the
# desktop showing at its corners and nowhere on its body.
floating_whole() {
    local x y band=32
    verdict="the panel is not on screen: $(seen "$main")"
    viewable "$main" || return 1
    verdict="the panel is $(attr "$main" Width)x$(attr "$main" Height), not 580x300"
    [ "$(attr "$main" Width)x$(attr "$main" Height)" = 580x300 ] || return 1
    read -r x y <<<"$(position "$main" | tr , ' ')"
    verdict="the panel at $x,$y is too near the screen's edge to be seen whole"
    [ "$x" -ge "$band" ] && [ "$y" -ge "$band" ] && [ $((x + 580 + band)) -le "$screen_w" ] &&
        [ $((y + 300 + band)) -le "$screen_h" ] || return 1
    import -window root "$dir/screen.png"
    verdict=$(python3 "$dir/lib/panel_whole.py" "$dir/screen.png" "$x" "$y" "$background" "$band")
    [ "$verdict" = whole ]
}

# Adds to $pids what the bus started for the session (its services, found by
# their connections) and what the session's programs started in turn, such as
# plasmashell's KIO workers.
end_plasma() {
    local name p found=()
    [ -n "${bus_pid:-}" ] || return 0
    for name in $(qdbus 2>/dev/null | grep '^ *:' || true); do
        p=$(qdbus org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null) || continue
        [ "$p" = $$ ] || found+=("$p")
    done
    for p in "${pids[@]}" "${found[@]}"; do
        found+=($(pgrep -P "$p" || true))
    done
    pids+=("${found[@]}" "$bus_pid")
}
