#!/usr/bin/env bash
# Launch feedback on a real X server, as a panel hears it: the Dock completes the launch that
# started it (its id on the strip, "remove:" for it) and passes neither its id nor its token
# on; a quick launch clicked in the menu announces itself ("new:" with the click's time), its
# program gets the same id, and "remove:" follows once the program's window maps, or once
# the program has ended without one.
#   launch_feedback_on_x11.sh DOCK DAWNRUN PLUGIN STARTUP_INFO_PROBE WINDOW_MAPPER
set -euo pipefail
dock=$1 dawnrun=$2 plugin=$3 probe=$4 mapper=$5
for tool in Xvfb xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing; skipped"; exit 77; }
done

# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
start_xvfb 800x600x24

export HOME=$work/home
mkdir -p "$HOME"
"$dawnrun" add quick Mapper /bin/sh "-c 'env > $work/env.mapper; exec $mapper 0'" >/dev/null
"$dawnrun" add quick Quitter /bin/sh "-c 'env > $work/env.quitter'" >/dev/null

# The probe's lines arrive on descriptor 5 as they are heard.
mkfifo "$work/heard"
"$probe" >"$work/heard" 2>"$work/probe.err" &
probe_pid=$!
trap 'kill "$probe_pid" 2>/dev/null || true; cleanup' EXIT
exec 5<"$work/heard"
line=''
read -r -t 30 line <&5 || true
[[ $line == ready ]] || fail "the probe did not listen: $(cat "$work/probe.err")"
heard() { # the next message, or fail saying what was waited for
  read -r -t 30 message <&5 || fail "no startup message came: $1"
}

own='launcher/dock/4242-1-host_TIME0'
mkfifo "$work/dock.out"
DESKTOP_STARTUP_ID=$own XDG_ACTIVATION_TOKEN=stale-token \
  "$dock" --plugin "$plugin" >"$work/dock.out" 2>"$work/dock.err" &
dock_pid=$!
exec 4<"$work/dock.out"
up=false
while read -r -t 30 line <&4; do
  [[ $line == "dock: display: X11"* ]] && { up=true; break; }
done
$up || fail "the dock did not come up on X11"

heard "the Dock's own launch"
[[ $message == "remove: ID=\"$own\"" ]] || fail "the Dock's own launch ended with: $message"
strip_id=$(xprop -name Dock _NET_STARTUP_ID)
[[ $strip_id == *"\"$own\""* ]] || fail "the strip names its launch as: $strip_id"

# Chooses row ROW (1 first) of the quick-launch menu, pressing the icon at X (the presses
# stay further apart than a double click's distance, which would run "sync" instead).
choose_quick() { # ROW X
  xdotool mousemove "$2" 12 click 1
  local id mx my
  id=$(timeout 30 xdotool search --sync --onlyvisible --classname '^menu$' | head -1)
  [[ -n $id ]] || fail "the quick-launch menu did not open"
  read -r mx my <<<"$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF}
    /Absolute upper-left Y/ {y=$NF} END {print x, y}')"
  xdotool mousemove $((mx + 30)) $((my + 23 * $1 - 11)) click 1
}

# Checks one clicked launch of NAME whose environment lands in ENV_FILE.
check_launch() { # NAME ENV_FILE
  heard "the launch of $1"
  [[ $message =~ ^new:\ ID=\"(dawnrun/sh/[0-9]+-[0-9]+-[^\"]*_TIME([0-9]+))\"\ NAME=\"$1\"\ BIN=\"sh\"\ SCREEN=\"0\"$ ]] ||
    fail "the launch of $1 was announced as: $message"
  local id=${BASH_REMATCH[1]} time=${BASH_REMATCH[2]}
  [[ $time -gt 0 ]] || fail "the launch of $1 carries no click time: $id"
  heard "the end of $1's launch"
  [[ $message == "remove: ID=\"$id\"" ]] || fail "the launch of $1 ended with: $message"
  grep -qx "DESKTOP_STARTUP_ID=$id" "$2" || fail "$1 did not get its startup id: $(grep STARTUP "$2")"
  ! grep -q "stale-token\|$own" "$2" || fail "$1 got what the Dock was started with"
  ! grep -q "^XDG_ACTIVATION_TOKEN=" "$2" || fail "$1 got an activation token on X11"
}

# The program that ends first: the mapped window lies over the strip, with no window manager
# to place it.
choose_quick 2 8
check_launch Quitter "$work/env.quitter"
choose_quick 1 20
check_launch Mapper "$work/env.mapper"

kill "$probe_pid"
echo "e2e: ok"
