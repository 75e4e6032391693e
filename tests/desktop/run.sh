#!/usr/bin/env bash
# The program on a desktop as players have it: a virtual X display with a
# window manager (openbox), driven with xdotool. It opens the about box
# first (it takes the keyboard and keeps it through a click on the black),
# opens a menu of the bar beside the start window and closes it with Escape and with a click
# elsewhere (the window stays in front, with the keyboard), and Alt+Tab
# beside it (the backdrop is no window to switch to), starts a hot-seat
# game and does the same over the map, closes one with Escape over the
# floating preferences (which keep the keyboard, also once the about box
# opened over them is closed), shows the bar along the
# bottom edge (with Alt once the preferences ask for it), presses End Turn
# at its lowest row (no bar comes up over it, the turn ends), makes a move,
# takes it back with Ctrl+Shift+Z, opens the contextual menu of a selected
# piece, and opens a standard file chooser over the full-screen map and sees
# it drawn on the screen, and the about box over the map with the map still
# shown beside it. Each step waits for the program's own account of itself
# (tests/desktop/DesktopProbe.cpp).
#   tests/desktop/run.sh BUILD_DIR
set -euo pipefail
build=${1:?the build folder}
program=$build/bin/brimholt_probed
[ -x "$program" ] || { echo "desktop test: $program is missing" >&2; exit 1; }

work=$(mktemp -d)
pids=()
finish() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "desktop test FAILED: $*" >&2
    echo "--- what the program said of itself last:" >&2
    cat "$work/state" >&2 2>/dev/null || true
    echo "--- its output:" >&2
    tail -n 30 "$work/program.log" >&2 2>/dev/null || true
    exit 1
}

# Xvfb picks a free display itself and tells its number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && break; sleep 0.05; done

# A player of its own: no preferences, saves or undo data of anyone's.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config \
XDG_RUNTIME_DIR=$work/runtime BRIMHOLT_PROBE_FILE=$work/state QT_QPA_PLATFORM=xcb \
    "$program" >"$work/program.log" 2>&1 &
pids+=($!)
program_pid=$!

# One fact the program wrote, e.g. fact front; fact move.
fact() {
    local line
    line=$(grep -m 1 "^$1 " "$work/state" 2>/dev/null || true)
    echo "${line#"$1 "}"
}
# Waits until a command succeeds, up to SECONDS, times the patience: the
# program answers within moments on a quiet machine, and may take several
# times as long on two processors shared with busy loops and other tests.
patience=${DESKTOP_PATIENCE:-4}
wait_for() {
    local what=$1 secs=$2; shift 2
    local tries=$((secs * 20 * patience))
    while ! "$@"; do
        kill -0 "$program_pid" 2>/dev/null || fail "the program ended while waiting for $what"
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "$what"
        sleep 0.05
    done
}
is() { [ "$(fact "$1")" = "$2" ]; }
starts() { [[ "$(fact "$1")" == "$2"* ]]; }
has() { [ -n "$(fact "$1")" ]; }
not() { ! "$@"; }
# The front-most window that is not floating is NAME, and the screen shows
# at least PERCENT of its top-left corner.
corner() { local f; f=$(fact corner); [ "${f%% *}" = "$1" ] && [ "${f##* }" -ge "$2" ]; }
# The same of the middle of the window (the menus open over the corner).
middle() { local f; f=$(fact middle); [ "${f%% *}" = "$1" ] && [ "${f##* }" -ge "$2" ]; }
# The modal window in front shows on the screen as it draws itself, at least
# PERCENT of it.
shown() { local p; p=$(fact modal | cut -d' ' -f6); [ "${p:-0}" -ge "$1" ]; }
at() { xdotool mousemove "$1" "$2"; }
click() { xdotool mousemove "$1" "$2" click "${3:-1}"; }

# Help > About from the bar at the top edge, over WHERE (the bar in HOST).
about_from_help() { # WHERE HOST
    local hx hy ax ay
    at 640 2
    wait_for "the menu bar at the top edge $1" 5 starts bar "$2 0 0 "
    read -r hx hy <<<"$(fact "menu Help")"
    [ -n "$hx" ] || fail "no Help menu on the bar $1"
    click "$hx" "$hy"
    wait_for "the Help menu open $1" 5 has "item About Brimholt"
    read -r ax ay <<<"$(fact "item About Brimholt")"
    click "$ax" "$ay"
}

# A menu of the bar opened over WINDOW (the bar in HOST) and closed with
# Escape, then with a click at X Y away from it: WINDOW stays on the screen in
# front of the backdrop, and keeps the keyboard. After Escape the pointer
# stays at the top edge, where the player left it.
menu_leaves_in_front() { # WINDOW HOST X Y
    local window=$1 host=$2 close fx fy
    for close in Escape click; do
        at 640 300
        at 640 2
        wait_for "the menu bar at the top edge over $window" 5 starts bar "$host 0 0 "
        read -r fx fy <<<"$(fact "menu File")"
        click "$fx" "$fy"
        wait_for "the File menu opened over $window" 5 is popups 1
        middle "$window" 90 || wait_for "$window on the screen while the File menu is open" 5 middle "$window" 90
        if [ "$close" = Escape ]; then xdotool key Escape; else click "$3" "$4"; fi
        wait_for "the File menu closed with $close over $window" 5 is popups 0
        wait_for "$window with the keyboard once the menu closed with $close" 5 is keyboard "$window"
        wait_for "$window on the screen once the menu closed with $close" 5 middle "$window" 90
    done
    at 640 300
}

# The start window, the splash skipped with a click.
wait_for "a first window" 30 test -s "$work/state"
if is front aboutBox; then click 640 400; fi
wait_for "the start window in front" 20 is front mainMenu

# A floating panel opened first in the fresh program takes the keyboard, and
# keeps it through a click on the black: Help > About beside the start
# window, closed with Escape, which hands the keyboard back.
at 640 300
about_from_help "beside the start window" blackBackground
wait_for "the about box opened first with the keyboard" 5 is keyboard aboutBox
click 20 400
wait_for "the about box in front after a click on the black" 5 is front aboutBox
sleep 0.5
is keyboard aboutBox || fail "the about box lost the keyboard to a click on the black"
xdotool key Escape
wait_for "the about box closed by Escape" 5 is front mainMenu
wait_for "the start window with the keyboard once the about box closed" 5 is keyboard mainMenu

# The menu bar at the top edge, over the black beside the start window.
at 640 300
at 640 2
wait_for "the menu bar at the top edge beside the start window" 5 starts bar "blackBackground 0 0 "
# Gone again, the backdrop is black where it stood, filled by the display:
# the backdrop keeps no screen-sized buffer of its own.
at 640 300
wait_for "the bar gone from beside the start window" 5 is bar none
wait_for "black where the bar stood, and no buffer kept by the backdrop" 5 is backdrop "100 1"

# A menu of the bar beside the start window leaves it in front, and what the
# player types next reaches its name field.
menu_leaves_in_front mainMenu blackBackground 100 700
xdotool type --delay 20 Zed
wait_for "the name typed into the start window after the menus" 5 eval '[[ "$(fact name)" == *Zed ]]'

# Alt+Tab beside the start window: the window switcher leaves the backdrop
# out, so it never stands over the start window. What is typed after it
# reaches the program once the switcher is done.
xdotool key alt+Tab
xdotool type --delay 20 Q
wait_for "the name typed into the start window after Alt+Tab" 5 eval '[[ "$(fact name)" == *ZedQ ]]'
middle mainMenu 90 || fail "the start window hidden behind the backdrop after Alt+Tab"

# A hot-seat game: File > New Game by its shortcut, then Start Game.
at 640 300
xdotool key ctrl+n
wait_for "the new game window" 5 is front startLocalGameWindow
xdotool key Return
wait_for "the main window with the game" 20 is front mapWindow
wait_for "the game drawn" 20 has "phasebutton 3"
wait_for "the map ready for input" 10 is blocked 0

# The bottom band over the full-screen map shows the bar along the bottom
# edge: the preference that asks for Alt there is off.
at 640 300
at 640 799
wait_for "the menu bar at the bottom edge over the map" 5 starts bar "mapWindow 0 "
read -r _ _ by _ bh <<<"$(fact bar)"
[ $((by + bh)) -eq 800 ] || fail "the bar stands at $by, $bh high, not along the bottom edge"
at 640 300
wait_for "the bar gone once the pointer leaves the bottom edge" 5 is bar none

# End Turn at its lowest row: the pointer there, even straight up from the
# bar along the bottom edge below it, leaves no bar over the button, and a
# click there ends the Soviet turn rather than opening a menu.
read -r ex ey <<<"$(fact "phaselow 5")"
[ -n "$ex" ] || fail "no End Turn button"
at "$ex" 799
wait_for "the menu bar at the bottom edge below End Turn" 5 starts bar "mapWindow 0 "
at "$ex" "$ey"
wait_for "the bar gone with the pointer on End Turn's lowest row" 5 is bar none
sleep 0.6
is bar none || fail "the menu bar over End Turn's lowest row"
click "$ex" "$ey"
wait_for "the turn ended by a click on End Turn's lowest row" 10 is turn "1 1"
wait_for "Germany's purchase" 5 is phase 0
is popups 0 || fail "a menu opened by the click on End Turn"
wait_for "the map ready for input" 10 is blocked 0
at 640 300

# Ticked in the preferences, the box asks for Alt at the bottom: the band
# alone shows nothing, Alt held there shows the bar.
xdotool key ctrl+comma
wait_for "the preferences open" 5 has dockbox
read -r dx dy <<<"$(fact dockbox)"
click "$dx" "$dy"
sleep 0.3
# A menu of the map's bar, opened and closed with Escape over the floating
# preferences, gives them the keyboard back: Return still reaches their OK.
at 640 2
wait_for "the menu bar at the top edge over the map and the preferences" 5 starts bar "mapWindow 0 0 "
read -r fx fy <<<"$(fact "menu File")"
click "$fx" "$fy"
wait_for "the File menu opened over the preferences" 5 is popups 1
xdotool key Escape
wait_for "the File menu closed over the preferences" 5 is popups 0
wait_for "the preferences with the keyboard once the menu closed" 5 is keyboard prefsWindow
# Help > About over the preferences, closed with Escape: the preferences in
# front get the keyboard back, not the map below them.
about_from_help "over the preferences" mapWindow
wait_for "the about box over the preferences with the keyboard" 5 is keyboard aboutBox
xdotool key Escape
wait_for "the about box closed over the preferences" 5 is front prefsWindow
wait_for "the preferences with the keyboard once the about box closed" 5 is keyboard prefsWindow
at 640 300
xdotool key Return
wait_for "the preferences closed by OK" 5 not has dockbox
at 640 799
sleep 0.6
is bar none || fail "the bar shown at the bottom edge without Alt"
xdotool keydown alt
wait_for "the menu bar at the bottom edge while Alt is held" 5 starts bar "mapWindow 0 "
xdotool keyup alt
at 640 300
wait_for "the bar gone once the pointer leaves the bottom edge" 5 is bar none
at 640 799
sleep 0.6
is bar none || fail "the bar shown at the bottom edge once Alt was let go"
at 640 300

# The bar over the full-screen map, inside the map window: a click on it
# opens its first menu, and the map stays in front however the menu closes.
menu_leaves_in_front mapWindow mapWindow 640 400
wait_for "the bar gone once the pointer leaves the edge" 5 is bar none

# A move in Non-Combat Movement.
read -r px py <<<"$(fact "phasebutton 3")"
click "$px" "$py"
wait_for "Non-Combat Movement" 5 is phase 3
read -r unit tx ty <<<"$(fact move)"
[ -n "$unit" ] || fail "no land piece with a move to make"
read -r zone ux uy <<<"$(fact "unit $unit")"
click "$ux" "$uy"
wait_for "the piece selected" 5 is selected "$unit"
at $(((ux + tx) / 2)) $(((uy + ty) / 2))
at "$tx" "$ty"
sleep 0.3
click "$tx" "$ty"
wait_for "the move made" 10 is undo 1
wait_for "the move over" 10 is blocked 0
[ "$(fact "unit $unit" | cut -d' ' -f1)" != "$zone" ] || fail "the piece did not leave zone $zone"

# Undo Last Action by its shortcut, after a move.
xdotool key ctrl+shift+z
wait_for "the move undone by Ctrl+Shift+Z" 10 is undo 0
wait_for "the piece back in zone $zone" 10 starts "unit $unit" "$zone "

# The contextual menu of a selected stack: Select More/Fewer.
read -r stack sx sy <<<"$(fact stack)"
[ -n "$stack" ] || fail "no stack of land units to offer a menu"
click "$sx" "$sy"
wait_for "the stack selected" 5 is selected "$stack"
click "$sx" "$sy" 3
wait_for "the contextual menu of the selected piece" 5 is popups 1
xdotool key Escape
wait_for "the contextual menu closed" 5 is popups 0

# Help > About over the game: the box in front, and the map still on the
# screen beside it, the backdrop behind them both.
about_from_help "over the map" mapWindow
wait_for "the about box in front" 5 is front aboutBox
wait_for "the map beside the about box" 5 corner mapWindow 90
sleep 0.5
corner mapWindow 90 || fail "the map beside the about box only for a moment"
xdotool key Escape
wait_for "the about box closed" 5 is front mapWindow
corner mapWindow 90 || fail "the map hidden once the about box closed"

# A standard dialog over the full-screen map: Load Saved Game by its shortcut
# opens the file chooser, whose inside the screen shows as it draws itself
# (not black, not hidden behind the map); once it is closed the map is in
# front again.
xdotool key ctrl+o
wait_for "the file chooser over the map" 10 starts modal "QFileDialog "
wait_for "the file chooser drawn on the screen" 10 shown 90
sleep 0.5
shown 90 || fail "the file chooser drawn on the screen only for a moment"
xdotool key Escape
wait_for "the file chooser closed" 5 is modal none
wait_for "the map window in front again" 5 is front mapWindow

echo "desktop test passed"
