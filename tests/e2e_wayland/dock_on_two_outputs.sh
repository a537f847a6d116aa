#!/usr/bin/env bash
# The Dock on a private headless sway with two outputs (1280x800 and 1024x600 on its right):
# `--monitor NAME` puts the strip on that output; without it the strip goes where the
# compositor puts panels (the output with the focus); a name no output has is said on
# stderr and the compositor chooses; and a waybar on the same edge as the strip: the
# compositor stacks both bands, and both are fully on screen.
#   dock_on_two_outputs.sh DOCK PLUGIN
#
# An output that goes away cannot be tried here: sway 1.7's headless outputs can be neither
# disabled nor unplugged.
# Nothing here sleeps: each step waits for the Dock's "display" line (printed once the strip
# is on screen) or waybar's word that its bar is configured.
set -euo pipefail
dock=$1 plugin=$2
# shellcheck source=sway_session.sh
source "$(dirname "$0")/sway_session.sh"
sway_require sway swaymsg grim jq convert
# shellcheck source=../e2e/strip_pixels.sh
source "$(dirname "$0")/../e2e/strip_pixels.sh"

sway_test_begin dock_pid bar_pid

sway_session_start "$work" 'output HEADLESS-2 resolution 1024x600 position 1280,0' ||
  fail "sway did not start"
sway_require_readable "$dock" "$plugin"
client() { sway_client "$@"; }
client swaymsg create_output >/dev/null || fail "sway made no second output"
client swaymsg -t get_outputs | jq -e 'map(.name) == ["HEADLESS-1", "HEADLESS-2"]' >/dev/null ||
  fail "the outputs are not HEADLESS-1 and HEADLESS-2"
shots=${DAWNRUN_E2E_ARTIFACTS:-}

mkfifo "$work/dock.out"
start_dock() {  # ARGUMENT...: starts the Dock and waits until its strip is on screen
  "${sway_run[@]}" "$dock" --plugin "$plugin" "$@" >"$work/dock.out" 2>"$work/dock.err" &
  dock_pid=$!
  exec 4<"$work/dock.out"
  local line
  while read -r -t 30 line <&4; do
    [[ $line == "dock: display: Wayland"* ]] && return 0
  done
  fail "the dock did not come up with $*"
}
stop_dock() {
  kill "$dock_pid"
  wait "$dock_pid" || fail "the dock did not end cleanly"
  dock_pid=
  exec 4<&-
}
# The top of each output's workspace: where the bands reserved along its top end.
workspace_tops() {
  client swaymsg -t get_workspaces |
    jq -r 'sort_by(.output) | map("\(.output)=\(.rect.y)") | join(" ")'
}
# Gives each output a workspace, so that both report where their free area begins.
client swaymsg focus output HEADLESS-2 >/dev/null
client swaymsg workspace 2 >/dev/null
client swaymsg focus output HEADLESS-1 >/dev/null

# The output named, although the focus is on the other one.
start_dock --monitor HEADLESS-2
[[ $(workspace_tops) == "HEADLESS-1=0 HEADLESS-2=30" ]] ||
  fail "with --monitor HEADLESS-2 the workspaces begin at $(workspace_tops)"
client grim -o HEADLESS-2 "$work/home/second.png"
problem=$(strip_pixels_problem "$work/home/second.png" 640)
[[ -z $problem ]] || fail "the strip on HEADLESS-2: $problem"
[[ -n $shots ]] && cp "$work/home/second.png" "$shots/wayland-second-output.png"
stop_dock

# Without --monitor: where the compositor puts a panel, the output with the focus.
client swaymsg focus output HEADLESS-2 >/dev/null
start_dock
[[ $(workspace_tops) == "HEADLESS-1=0 HEADLESS-2=30" ]] ||
  fail "with the focus on HEADLESS-2 the workspaces begin at $(workspace_tops)"
stop_dock

# A name no output has: said, and the compositor chooses.
client swaymsg focus output HEADLESS-1 >/dev/null
start_dock --monitor NOWHERE
grep -q 'no monitor is called "NOWHERE" (there are: HEADLESS-1, HEADLESS-2)' "$work/dock.err" ||
  fail "the dock did not say that there is no output NOWHERE"
[[ $(workspace_tops) == "HEADLESS-1=30 HEADLESS-2=0" ]] ||
  fail "with an unknown --monitor the workspaces begin at $(workspace_tops)"
stop_dock

# A waybar along the same edge: both bands are reserved, one beyond the other.
if command -v waybar >/dev/null; then
  mkdir "$work/home/bar"
  printf '%s\n' '{"layer": "top", "position": "top", "height": 24, "output": "HEADLESS-1",' \
    ' "modules-left": ["clock"], "modules-center": [], "modules-right": []}' \
    >"$work/home/bar/config"
  printf 'window#waybar { background: #c03030; color: white; }\n' >"$work/home/bar/style.css"
  chmod -R a+rX "$work/home/bar"
  mkfifo "$work/bar.out"
  "${sway_run[@]}" waybar -c "$work/home/bar/config" -s "$work/home/bar/style.css" \
    >"$work/bar.out" 2>&1 &
  # shellcheck disable=SC2034 # ended by sway_test_end
  bar_pid=$!
  exec 5<"$work/bar.out"
  configured=''
  while read -r -t 30 line <&5; do
    [[ $line == *"Bar configured"* ]] && { configured=yes; break; }
  done
  [[ -n $configured ]] || fail "waybar did not come up"
  # waybar keeps writing; what it says from now on goes nowhere.
  cat <&5 >/dev/null &
  start_dock --monitor HEADLESS-1
  [[ $(workspace_tops) == "HEADLESS-1=54 HEADLESS-2=0" ]] ||
    fail "with waybar and the strip the workspaces begin at $(workspace_tops), not 24 + 30"
  client grim -o HEADLESS-1 "$work/home/shared.png"
  [[ -n $shots ]] && cp "$work/home/shared.png" "$shots/wayland-strip-and-waybar.png"
  # Both whole: 30 rows of the strip's greys and 24 rows of the bar's red, in either order.
  rows=$(convert "$work/home/shared.png" -crop 1x54+640+0 +repage txt:- | awk -F'[(),]+' '
    NR > 1 { if ($3 > 150 && $4 < 90 && $5 < 90) red++;
             else if ($3 > 100 && $3 - $4 < 20 && $4 - $5 < 20 && $5 - $3 < 30) grey++ }
    END { print red + 0, grey + 0 }')
  [[ $rows == "24 30" ]] || fail "of the top 54 rows $rows are waybar's red and the strip's grey"
  stop_dock
else
  echo "e2e: waybar is not installed; the shared edge on Wayland is not tried"
fi
echo "e2e: ok"
