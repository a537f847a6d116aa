#!/usr/bin/env bash
# The Dock on a real X server: the strip along the top edge with the icon over its gradient
# band, a left click that opens the quick-launch menu and starts the item clicked, and a right
# click whose "Launch all apps..." starts the start-up list again.
#   dock_on_x11.sh DOCK DAWNRUN PLUGIN
set -euo pipefail
dock=$1 dawnrun=$2 plugin=$3
for tool in Xvfb xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing; skipped"; exit 77; }
done

# shellcheck source=strip_pixels.sh
source "$(dirname "$0")/strip_pixels.sh"

# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
start_xvfb 800x600x24

# Every program the lists start reports on a FIFO; reading it blocks until one has run.
export HOME=$work/home
mkdir -p "$HOME"
mkfifo "$work/started" "$work/quick"
# Held open both ways for the whole test: a Dock that starts the start-up list once more (the
# one that comes up again below does) finds a reader, and its probe ends instead of waiting
# on the FIFO for ever.
exec 8<>"$work/started" 9<>"$work/quick"
"$dawnrun" add startup Probe /bin/sh "-c 'echo started > $work/started'" >/dev/null
"$dawnrun" add quick Editor /bin/sh "-c 'echo editor > $work/quick'" >/dev/null
"$dawnrun" add quick Terminal /bin/sh "-c 'echo terminal > $work/quick'" >/dev/null

mkfifo "$work/dock.out"
# Starts the dock and waits for its word that its strip is on the X display (the output
# FIFO stays open on descriptor 4 meanwhile).
start_dock() {  # what to say when it does not come up
  "$dock" --plugin "$plugin" >"$work/dock.out" 2>"$work/dock.err" &
  dock_pid=$!
  exec 4<"$work/dock.out"
  local line
  while read -r -t 30 line <&4; do
    [[ $line == "dock: display: X11"* ]] && return 0
  done
  fail "$1"
}

start_dock "the dock did not come up on X11"
read -r -t 30 line <&8 || fail "attaching the view did not start the start-up list"

# One Dock per display: a second one says that one runs and ends before loading Dawnrun, so
# the start-up list does not run twice.
status=0
timeout 30 "$dock" --plugin "$plugin" >"$work/second.out" 2>"$work/second.err" || status=$?
[[ $status -eq 1 ]] || fail "a second dock on the display ended with $status, not 1"
grep -q "a Dock runs already on X11 display $DISPLAY" "$work/second.err" ||
  fail "the second dock did not say that one runs: $(cat "$work/second.err")"
! grep -q "loaded" "$work/second.out" || fail "the second dock loaded a plug-in"

# The strip: a window named Dock across the top, 30 pixels high.
geometry=$(xwininfo -name Dock | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
  /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
read -r sx sy sw sh <<<"$geometry"
[[ "$sx $sy $sw" == "0 0 800" && $sh -ge 30 ]] || fail "the strip is at $geometry, not along the top"

# The icon over the band.
import -window root "$work/screen.png"
problem=$(strip_pixels_problem "$work/screen.png" 400)
[[ -z $problem ]] || fail "$problem"

# Finds the pop-up menu and prints its left and top edges.
menu_at() {
  local id
  id=$(xdotool search --sync --onlyvisible --classname '^menu$' | head -1)
  xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    END {print x, y}'
}

# Left click: the quick-launch menu under the strip, lined up with the icon (4 pixels in);
# its second row starts "Terminal".
xdotool mousemove 16 12 click 1
read -r mx my <<<"$(menu_at)"
[[ "$mx $my" == "4 30" ]] || fail "the quick-launch menu opened at $mx $my, not under the icon"
xdotool mousemove $((mx + 30)) $((my + 35)) click 1
read -r -t 30 line <&9 || fail "clicking a quick-launch item started nothing"
[[ $line == terminal ]] || fail "the item clicked started \"$line\", not Terminal"

# Right click: the main menu; its sixth row is "Launch all apps...".
xdotool mousemove 16 12 click 3
read -r mx my <<<"$(menu_at)"
xdotool mousemove $((mx + 40)) $((my + 113)) click 1
read -r -t 30 line <&8 || fail "\"Launch all apps...\" did not start the start-up list"

kill -TERM "$dock_pid"
status=0
wait "$dock_pid" || status=$?
dock_pid=
[[ $status -eq 0 ]] || fail "the dock ended with status $status after SIGTERM"

# A display that goes away ends the Dock with a message and status 1.
exec 4<&-
start_dock "the dock did not come up again"
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
status=0
wait "$dock_pid" || status=$?
dock_pid=
[[ $status -eq 1 ]] || fail "the dock ended with status $status when the display went away"
grep -q "display went away" "$work/dock.err" || fail "the dock did not say the display went away"
echo "e2e: ok"
