#!/usr/bin/env bash
# The Dock on a private headless sway and a private session bus: it owns the name of its
# Wayland socket, `dawnrun menu quick` opens the quick-launch menu at the icon, and the
# other commands reach it through dawnrun and busctl.
#   dock_bus_on_wayland.sh DOCK DAWNRUN PLUGIN WAYLAND_INPUT
# Nothing here sleeps: each step waits for its own event (sway's start-up command, the
# bus daemon's address, the Dock's output line, screen damage, sway's window events, FIFOs).
set -euo pipefail
dock=$1 dawnrun=$2 plugin=$3 input=$4
# shellcheck source=sway_session.sh
source "$(dirname "$0")/sway_session.sh"
sway_require sway swaymsg grim jq dbus-daemon busctl

sway_test_begin dock_pid events_pid bus_pid

sway_session_start "$work" 'seat seat0 xcursor_theme default 24' \
  'for_window [app_id="dawnrun-dock"] floating enable' || fail "sway did not start"
sway_require_readable "$dock" "$plugin" "$input" "$dawnrun"

sway_bus_start
call() {  # METHOD [SIGNATURE ARGUMENT...]: on the Dock's object, through busctl
  client busctl --address="$address" call "$name" /org/dawnrun/Dock org.dawnrun.Dock "$@"
}
name=org.dawnrun.Dock.wayland_${socket#wayland-}

sway_window_events_start
wait_window() {  # TITLE: waits for a new window of that title
  sway_wait_window '(.change | IN("new", "title")) and .container.name == $who' --arg who "$1"
}

sway_input_start "$input"

export HOME=$work/home
mkfifo "$work/quick"
chmod 666 "$work/quick"
exec 8<>"$work/quick"
client "$dawnrun" add quick First /bin/sh "-c 'echo first > $work/quick'" >/dev/null
client "$dawnrun" add quick Second /bin/sh "-c 'echo second > $work/quick'" >/dev/null

# No Dock yet: dawnrun says so.
if out=$(client "$dawnrun" menu quick 2>&1); then fail "dawnrun menu quick succeeded without a Dock"; fi
[[ $out == "dawnrun: no Dock runs on the Wayland display $socket (nothing owns $name on the session bus)" ]] ||
  fail "without a Dock dawnrun said: $out"

mkfifo "$work/dock.out"
client "$dock" --plugin "$plugin" >"$work/dock.out" 2>"$work/dock.err" &
# shellcheck disable=SC2034 # ended by sway_test_end
dock_pid=$!
exec 4<"$work/dock.out"
up=''
while read -r -t 30 line <&4; do
  [[ $line == "dock: display: Wayland"* ]] && { up=1; break; }
done
[[ -n $up ]] || fail "the dock did not come up on Wayland"

# The quick-launch menu at the icon, below the strip, drawn once dawnrun has answered.
do_input "move 600 400" "arm" # the move damages the screen, which the first copy waits for
client "$dawnrun" menu quick || fail "dawnrun menu quick failed"
do_input "wait-damage 30 34 40 16"
client grim "$work/home/menu.png"
if [[ -n ${DAWNRUN_E2E_ARTIFACTS:-} ]]; then cp "$work/home/menu.png" "$DAWNRUN_E2E_ARTIFACTS/wayland-bus-menu.png"; fi
do_input "move 600 401" "arm" "key Escape" "wait-damage 30 34 40 16"

# The other methods, through busctl and dawnrun.
call StartQuickLaunch u 1 || fail "StartQuickLaunch failed"
read -r -t 30 line <&8 || fail "StartQuickLaunch started nothing"
[[ $line == second ]] || fail "StartQuickLaunch 1 started \"$line\", not Second"
path=$(client busctl --address="$address" get-property "$name" /org/dawnrun/Dock org.dawnrun.Dock QuickLaunchListPath)
[[ $path == "s \"$HOME/Settings/Dawnrun/QuickLaunch\"" ]] || fail "QuickLaunchListPath is $path"
client "$dawnrun" reload || fail "dawnrun reload failed"
call RunStartup || fail "RunStartup failed"
client "$dawnrun" show quick || fail "dawnrun show quick failed"
wait_window "Quick Launch Settings" || fail "dawnrun show quick opened no editor"
if out=$(call StartQuickLaunch u 10 2>&1); then fail "StartQuickLaunch 10 succeeded"; fi
[[ $out == *"no quick-launch key 10"* ]] || fail "StartQuickLaunch 10 said: $out"
echo "e2e: the Dock on Wayland answers on $name"
