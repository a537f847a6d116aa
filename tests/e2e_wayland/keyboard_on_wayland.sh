#!/usr/bin/env bash
# The Dock on a private headless sway and session bus, worked with the keyboard alone, as a
# user who bound `dawnrun menu quick` and `dawnrun menu main` to keys would: the quick-launch
# menu chooses by number and by arrows, the start-up editor opens from the main menu, an
# entry goes in through the file requester and moves up, Ctrl+W closes the editor, and the
# About box answers its letter. Keys come from the tests' virtual keyboard; the pointer
# never presses.
#   keyboard_on_wayland.sh DOCK DAWNRUN PLUGIN WAYLAND_INPUT
# Nothing here sleeps: each step waits for its own event (the bus daemon's address, the
# Dock's output line, screen damage, sway's window events, FIFOs).
set -euo pipefail
dock=$1 dawnrun=$2 plugin=$3 input=$4
# shellcheck source=sway_session.sh
source "$(dirname "$0")/sway_session.sh"
sway_require sway swaymsg jq dbus-daemon

sway_test_begin dock_pid events_pid bus_pid

sway_session_start "$work" 'seat seat0 xcursor_theme default 24' \
  'for_window [app_id="dawnrun-dock"] floating enable' || fail "sway did not start"
sway_require_readable "$dock" "$plugin" "$input" "$dawnrun"

sway_bus_start

sway_window_events_start
wait_window() {  # CHANGE TITLE: waits for sway's window event CHANGE (focus, close) of TITLE
  sway_wait_window '.change == $change and .container.name == $who' --arg change "$1" --arg who "$2"
}

sway_input_start "$input"

export HOME=$work/home
mkfifo "$work/started"
chmod 666 "$work/started"
exec 8<>"$work/started"
program() {  # NAME: a program that says NAME on the FIFO when it starts
  printf '#!/bin/sh\necho %s > %s\n' "$1" "$work/started" >"$work/$1"
  chmod 755 "$work/$1"
}
for name in First Second Third Alpha Tool; do program "$name"; done
for name in First Second Third; do client "$dawnrun" add quick "$name" "$work/$name" >/dev/null; done
client "$dawnrun" add startup Alpha "$work/Alpha" >/dev/null
expect_started() {  # NAME WHAT
  local line
  read -r -t 30 line <&8 || fail "$2 started nothing"
  [[ $line == "$1" ]] || fail "$2 started \"$line\", not $1"
}

mkfifo "$work/dock.out"
client "$dock" --plugin "$plugin" >"$work/dock.out" 2>"$work/dock.err" &
dock_pid=$!
exec 4<"$work/dock.out"
up=''
while read -r -t 30 line <&4; do
  [[ $line == "dock: display: Wayland"* ]] && { up=1; break; }
done
[[ -n $up ]] || fail "the dock did not come up on Wayland"
expect_started Alpha "the Dock's start-up run"

# A menu as its bound key opens it, drawn below the icon (which is when its strip has asked
# for the keyboard: the request went out before the menu's first picture). The keys that
# follow close it, and the screen changing back says so.
# A copy waits for the screen to change: each arm moves the pointer first (far from the menu).
pointer_y=400
arm() {
  pointer_y=$((801 - pointer_y))
  do_input "move 600 $pointer_y" "arm"
}
menu_keys() {  # WHICH KEY...
  local which=$1; shift
  arm
  client "$dawnrun" menu "$which" || fail "dawnrun menu $which failed"
  do_input "wait-damage 30 34 40 16"
  arm
  for key in "$@"; do do_input "key $key"; done
}
menu_keys quick 2
expect_started Second "the key 2 in the quick-launch menu"
do_input "wait-damage 30 34 40 16"
menu_keys quick Down Return
expect_started Second "Down and Return in the quick-launch menu"
do_input "wait-damage 30 34 40 16"
menu_keys quick End Return
expect_started Third "End and Return in the quick-launch menu"
do_input "wait-damage 30 34 40 16"
menu_keys quick t Escape
do_input "wait-damage 30 34 40 16"

# The start-up editor from the main menu's first "Settings...", then an entry through the
# requester: a name, Return for "Find & Add", the path typed, Return to choose.
menu_keys main s Return
wait_window focus "Dawnrun Settings" || fail "the editor did not open with the keyboard"
do_input "key shift+Tab" "key shift+Tab" "key shift+Tab" "type Tool" "key Return"
wait_window focus "Open File" || fail "Return in the name field opened no requester"
do_input "type $work/Tool" "key Return"
wait_window close "Open File" || fail "Return on the path typed did not choose it"
wait_window focus "Dawnrun Settings" || fail "the editor did not get the keyboard back"
# From the name field to the list, its last row up, and the window closed.
do_input "key Tab" "key Tab" "key Tab" "key End" "key alt+Up" "key ctrl+w"
wait_window close "Dawnrun Settings" || fail "Ctrl+W did not close the editor"
listed=$(client "$dawnrun" list startup)
[[ $listed == $'0\tTool\t'"$work/Tool"$'\t\t\n1\tAlpha\t'"$work/Alpha"$'\t\t' ]] ||
  fail "the start-up list after the editor: $listed"

# The About box answers the letter of its button.
menu_keys main a Return
wait_window focus "About Dawnrun..." || fail "the About box did not open with the keyboard"
do_input "key o"
wait_window close "About Dawnrun..." || fail "o did not close the About box"
echo "e2e: the Dock on Wayland answers the keyboard"
