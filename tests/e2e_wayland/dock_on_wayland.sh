#!/usr/bin/env bash
# The Dock on a real Wayland compositor (a private headless sway): the strip as a layer
# surface along the top edge that windows keep clear of, the icon's pixels, the quick-launch
# pop-up and its first item, the double press that runs sync, both menus closed by a click
# elsewhere and by Escape, the settings editor as a window of its own whose edit is in the
# list once it is closed, drags from another window onto the icon (a program joins the
# quick-launch list, other data is refused), the ten-program alert, and the end of the Dock
# when the compositor goes away.
#   dock_on_wayland.sh DOCK DAWNRUN PLUGIN WAYLAND_INPUT DRAG_SOURCE
#
# sway refuses to run as root: as root, sway and every client of it run as nobody; as anyone
# else, as the caller.
# Nothing here sleeps: each step waits for its own event (sway's start-up command, the
# Dock's output line, sway's window events, screen damage seen by wayland-input, FIFOs).
set -euo pipefail
dock=$1 dawnrun=$2 plugin=$3 input=$4 drag_source=$5
# shellcheck source=sway_session.sh
source "$(dirname "$0")/sway_session.sh"
sway_require sway swaymsg grim foot jq convert
# shellcheck source=../e2e/strip_pixels.sh
source "$(dirname "$0")/../e2e/strip_pixels.sh"

sway_test_begin dock_pid foot_pid drag_pid events_pid
fail() {
  echo "e2e: $*" >&2
  # What the screen showed, for whoever looks into the failure.
  if [[ -n ${DAWNRUN_E2E_ARTIFACTS:-} && -n ${socket:-} ]] &&
     client grim "$work/home/failure.png" 2>/dev/null; then
    cp "$work/home/failure.png" "$DAWNRUN_E2E_ARTIFACTS/wayland-failure.png"
  fi
  sway_show_logs "$work"
  exit 1
}

# The session; everything the user it runs as reaches must be readable by that user.
sway_session_start "$work" 'seat seat0 xcursor_theme default 24' \
  'for_window [app_id="dawnrun-dock"] floating enable' || fail "sway did not start"
sway_require_readable "$dock" "$plugin" "$input" "$dawnrun"
client() { sway_client "$@"; }

# "sync" is what a double press runs: a stand-in on PATH reports it.
mkfifo "$work/quick" "$work/started" "$work/synced"
printf '#!/bin/sh\necho sync > %s\n' "$work/synced" >"$work/bin/sync"
chmod 755 "$work/bin/sync"
chmod 666 "$work/quick" "$work/started" "$work/synced"
# Held open both ways for the whole run, so that a writer never blocks (a press taken for a
# double press runs sync once more than awaited) and a read waits for the next line.
exec 8<>"$work/quick" 9<>"$work/started" 3<>"$work/synced"

# Window events, one JSON object a line; the first awaited event proves the subscription.
sway_window_events_start
wait_window() {  # new|close TITLE-OR-APP-ID: waits for that window event
  # A new window may get its title in an event of its own, right after the "new" one.
  local changes='["new", "title"]'
  [[ $1 == close ]] && changes='["close"]'
  sway_wait_window \
    '(.change | IN($changes[])) and (.container.name == $who or .container.app_id == $who)' \
    --argjson changes "$changes" --arg who "$2"
}
tree_rect() {  # TITLE-OR-APP-ID: "x y width height" of that window
  client swaymsg -t get_tree | jq -r --arg who "$1" '.. | objects |
    select((.type? == "con" or .type? == "floating_con") and (.name == $who or .app_id == $who))
    | "\(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height)"' | head -1
}

# The input client answers each command once the compositor has handled it. It comes first,
# so that the seat has its pointer and keyboard before the Dock binds it, as on a desktop.
sway_input_start "$input"

# A terminal first: once the strip is up, it must sit below it.
"${sway_run[@]}" foot sh >/dev/null 2>&1 &
# shellcheck disable=SC2034 # ended by sway_test_end
foot_pid=$!
wait_window new foot || fail "foot did not open a window"

# The lists: every program reports on a FIFO; reading it blocks until one has ran.
export HOME=$work/home
client "$dawnrun" add startup Probe /bin/sh "-c 'echo started > $work/started'" >/dev/null
client "$dawnrun" add quick First /bin/sh "-c 'echo first > $work/quick'" >/dev/null
client "$dawnrun" add quick Second /bin/sh "-c 'echo second > $work/quick'" >/dev/null

mkfifo "$work/dock.out"
start_dock() {  # what to say when it does not come up
  "${sway_run[@]}" "$dock" --plugin "$plugin" >"$work/dock.out" 2>"$work/dock.err" &
  dock_pid=$!
  exec 4<"$work/dock.out"
  local line
  while read -r -t 30 line <&4; do
    [[ $line == "dock: display: Wayland"* ]] && return 0
  done
  fail "$1"
}
start_dock "the dock did not come up on Wayland"
read -r -t 30 line <&9 || fail "the start-up list did not run"

# The strip's exclusive zone: the workspace begins right below its 30 pixels, and the
# terminal with it.
zone=$(client swaymsg -t get_workspaces | jq -r '.[0].rect | "\(.x) \(.y) \(.width) \(.height)"')
[[ $zone == "0 30 1280 770" ]] || fail "the workspace is $zone, not the screen below the strip"
read -r fx fy fw fh <<<"$(tree_rect foot)"
(( fy >= 30 )) || fail "foot is at $fx $fy $fw $fh, not below the strip"

# The icon over the band, as on X11.
client grim "$work/home/screen.png"
problem=$(strip_pixels_problem "$work/home/screen.png" 640)
[[ -z $problem ]] || fail "$problem"

# Opens a menu with BUTTON on the icon and waits until it is drawn. The menu opens below the
# strip, under the icon; the rectangle watched is inside every menu and clear of the cursor.
menu_top=30
open_menu() {
  do_input "move 16 12" "arm" "click $1" "wait-damage 30 $((menu_top + 4)) 40 16"
}

# Left click: the quick-launch pop-up at the pointer; its first row starts "First".
open_menu left
do_input "move 46 $((menu_top + 12))" "click left"
read -r -t 30 line <&8 || fail "clicking the first quick-launch item started nothing"
[[ $line == first ]] || fail "the first item started \"$line\", not First"

# A double press on the icon runs sync instead of opening the menu twice. (Coming this soon
# after the click that opened the menu, its first press may run sync already.)
do_input "move 16 12" "click left" "click left"
read -r -t 30 line <&3 || fail "a double press did not run sync"

# Closes the open menu with COMMAND (the pointer away from it first) and checks that the
# terminal's title bar shows again where the menu was, as it does far from it.
close_menu_with() {  # COMMAND
  do_input "move 600 400" "arm" "$1" "wait-damage 30 $((menu_top + 4)) 40 16"
  title_column() {  # X: the pixels of that column across the title bar
    convert "$work/home/closed.png" -crop "1x16+$1+$((menu_top + 4))" +repage -depth 8 rgb:- |
      od -An -tx1 | tr -d ' \n'
  }
  client grim "$work/home/closed.png"
  [[ $(title_column 50) == $(title_column 640) ]] || fail "the menu stayed on the screen after $1"
}
# A click on another window ends the menu's grab: the compositor dismisses the menu.
open_menu right
close_menu_with "click left"
# Escape: while the menu is open its strip has the keyboard, and the menu's grab its keys.
open_menu right
close_menu_with "key Escape"

# Right click: the main menu; its fourth row, "Settings...", opens the start-up editor.
choose_from_main_menu() {  # ROW-OFFSET WINDOW-TITLE
  open_menu right
  do_input "move 60 $((menu_top + $1))" "click left"
  wait_window new "$2" || fail "the main menu's row at +$1 opened no \"$2\" window"
}
choose_from_main_menu 90 "Dawnrun Settings"
read -r ex ey _ _ <<<"$(tree_rect "Dawnrun Settings")"
[[ -n $ex ]] || fail "\"Dawnrun Settings\" is not a window of sway's tree"
client grim "$work/home/editor.png"

# An edit lands in the list file: a pause of one second, typed in and added, then the
# editor closed as the compositor asks right after the click, as a user closes it at once.
# The window saves each change as it handles it, and handles a close only after what the
# click before it asked for, however far behind it is: once it is gone, the file holds the
# pause. (Nothing on the screen proves the add: a late repaint of anything looks the same.)
do_input "move $((ex + 194)) $((ey + 258))" "click left" "type Delay" \
         "move $((ex + 194)) $((ey + 282))" "click left" "type 1" \
         "move $((ex + 389)) $((ey + 259))" "click left"
client swaymsg '[title="Dawnrun Settings"] kill' >/dev/null
wait_window close "Dawnrun Settings" || fail "the editor did not close"
listed=$(client "$dawnrun" list startup | cut -f 2,4 | tr '\t\n' ' ;')
[[ $listed == *"Delay 1;"* ]] || fail "the pause added in the editor is not in the list: $listed"

# A program dragged from another window onto the icon joins the quick-launch list: its
# menu's third row then starts it.
printf '#!/bin/sh\necho dropped > %s\n' "$work/quick" >"$work/bin/dropped"
chmod 755 "$work/bin/dropped"
drag_onto_icon() {  # EXPECTED-END DRAG-SOURCE-ARGUMENTS...: drags from a new window to the icon
  local expected=$1 status=0 want=1 answers=("target none")
  [[ $expected == finished ]] && want=0 answers=("target text/uri-list" accepted)
  shift
  rm -f "$work/drag"
  mkfifo "$work/drag"
  "${sway_run[@]}" "$drag_source" "$@" >"$work/drag" &
  drag_pid=$!
  exec 10<"$work/drag"
  read -r -t 30 line <&10 && [[ $line == ready ]] || fail "drag-source did not start: $line"
  wait_window new drag-source || fail "drag-source opened no window"
  read -r gx gy gw gh <<<"$(tree_rect drag-source)"
  do_input "move $((gx + gw / 2)) $((gy + gh / 2))" "down left"
  read -r -t 30 line <&10 && [[ $line == dragging ]] || fail "no drag started: $line"
  do_input "move 20 14" "move 16 12"
  # The release comes once the strip has answered the drag's arrival: it accepts the list and
  # the copy, or refuses.
  local answer
  for answer in "${answers[@]}"; do
    read -r -t 30 line <&10 && [[ $line == "$answer" ]] || fail "the strip answered $line, not $answer"
  done
  do_input "up left"
  read -r -t 30 line <&10 || fail "the drag of $* did not end"
  [[ $line == "$expected" ]] || fail "the drag of $* ended $line, not $expected"
  wait "$drag_pid" || status=$?
  drag_pid=
  [[ $status -eq $want ]] || fail "drag-source ended with status $status after $line"
  exec 10<&-
  wait_window close drag-source || fail "drag-source's window did not close"
}
# Only URI lists are taken; a refused drag leaves nothing behind for the next.
drag_onto_icon cancelled "file://$work/bin/dropped" text/plain
drag_onto_icon finished "file://$work/bin/dropped"
open_menu left
do_input "move 46 $((menu_top + 64))" "click left"
read -r -t 30 line <&8 || fail "the dropped program's row started nothing"
[[ $line == dropped ]] || fail "the third row started \"$line\", not the dropped program"

# Ten quick-launch programs: "Find & Add" in their editor says no more fit.
for n in 4 5 6 7 8 9 10; do
  client "$dawnrun" add quick "Program$n" /bin/true >/dev/null
done
choose_from_main_menu 168 "Quick Launch Settings"
read -r qx qy _ _ <<<"$(tree_rect "Quick Launch Settings")"
do_input "move $((qx + 389)) $((qy + 259))" "click left"
wait_window new "Quick Launch" || fail "the eleventh program brought no \"Quick Launch\" alert"

# The compositor goes away: the Dock says so and ends with status 1.
exec 5<&-
kill "$events_pid" 2>/dev/null || true
kill "$sway_pid"
wait "$sway_pid" 2>/dev/null || true
sway_pid=
status=0
wait "$dock_pid" || status=$?
dock_pid=
[[ $status -eq 1 ]] || fail "the dock ended with status $status when the compositor went away"
grep -q "display went away" "$work/dock.err" || fail "the dock did not say the display went away"
echo "e2e: ok"
