#!/usr/bin/env bash
# Activation on a real compositor (a private headless sway that focuses a window only when it
# comes with a valid activation token): a quick launch clicked in the menu starts a program
# that gets a token of the click as XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID, hands it back
# for its window, and that window has the focus. What the Dock was started with reaches no
# program of it.
#   launch_activation_on_wayland.sh DOCK DAWNRUN PLUGIN WAYLAND_INPUT TOPLEVEL_MAPPER
set -euo pipefail
dock=$1 dawnrun=$2 plugin=$3 input=$4 mapper=$5
# shellcheck source=sway_session.sh
source "$(dirname "$0")/sway_session.sh"
sway_require sway swaymsg jq

sway_test_begin dock_pid other_pid events_pid

# New windows of the launched program's app id do not take the focus on their own: only a
# token the compositor accepts gives it to them.
sway_session_start "$work" 'seat seat0 xcursor_theme default 24' \
  'focus_on_window_activation focus' 'no_focus [app_id="toplevel_mapper"]' ||
  fail "sway did not start"
sway_require_readable "$dock" "$plugin" "$input" "$dawnrun" "$mapper"
client() { sway_client "$@"; }

sway_window_events_start
wait_window() { # CHANGE APP-ID: waits for that window event
  sway_wait_window '.change == $change and .container.app_id == $who' --arg change "$1" \
    --arg who "$2"
}
# The app id of the window that has the keyboard: the strip, which a press gave it, must
# have let it go for the window activated.
focused_app() {
  client swaymsg -t get_tree | jq -r '.. | objects | select(.focused? == true) | .app_id // .name'
}

sway_input_start "$input"
# Another window has the focus when the click comes.
"${sway_run[@]}" "$mapper" other 0 &
other_pid=$!
wait_window focus other || fail "the other window did not take the focus"

export HOME=$work/home
env_file=$work/home/launched.env
client "$dawnrun" add quick Launched /bin/sh "-c 'env > $env_file; exec $mapper toplevel_mapper 0'" >/dev/null

mkfifo "$work/dock.out"
"${sway_run[@]}" env "${sway_passed_on[@]}" XDG_ACTIVATION_TOKEN=stale-token DESKTOP_STARTUP_ID=stale-id \
  "$dock" --plugin "$plugin" >"$work/dock.out" 2>"$work/dock.err" &
dock_pid=$!
exec 4<"$work/dock.out"
up=false
while read -r -t 30 line <&4; do
  [[ $line == "dock: display: Wayland"* ]] && { up=true; break; }
done
$up || fail "the dock did not come up on Wayland"

# The quick-launch menu below the strip; its first row is the program.
do_input "move 16 12" "arm" "click left" "wait-damage 30 34 40 16"
do_input "move 46 42" "click left"
wait_window new toplevel_mapper || fail "the launched program showed no window"
wait_window focus toplevel_mapper || fail "the launched program's window did not get the focus"
[[ $(focused_app) == toplevel_mapper ]] || fail "the focus is on $(focused_app), not the launched window"

token=$(sed -n 's/^XDG_ACTIVATION_TOKEN=//p' "$env_file")
[[ -n $token && $token != stale-token ]] || fail "the program got the token \"$token\""
grep -qx "DESKTOP_STARTUP_ID=$token" "$env_file" ||
  fail "the program's DESKTOP_STARTUP_ID is not its token: $(grep STARTUP "$env_file")"
if [[ -n ${DAWNRUN_E2E_ARTIFACTS:-} ]] && client grim "$work/home/activated.png"; then
  cp "$work/home/activated.png" "$DAWNRUN_E2E_ARTIFACTS/wayland-activated.png"
fi
echo "e2e: ok"
