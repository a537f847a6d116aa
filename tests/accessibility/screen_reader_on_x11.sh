#!/usr/bin/env bash
# The real Dock read by a real accessibility client: a private session bus with at-spi2's
# own bus launcher (which starts the registry), a private X server, ten quick-launch
# entries, and screen_reader.py walking the Dock through pyatspi.
#   screen_reader_on_x11.sh DOCK DAWNRUN PLUGIN
set -euo pipefail
dock=$1 dawnrun=$2 plugin=$3
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb dbus-daemon busctl gdbus "$launcher"; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing; skipped"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
  { echo "e2e: python3-pyatspi is missing; skipped"; exit 77; }

# shellcheck source=../e2e/x_session.sh
source "$(dirname "$0")/../e2e/x_session.sh"
start_xvfb 800x600x24

export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
bus_pid='' launcher_pid=''
end_session() {
  # The launcher ends its own bus daemon and the registry as it goes.
  if [[ -n $launcher_pid ]]; then kill "$launcher_pid" 2>/dev/null || true; fi
  if [[ -n $bus_pid ]]; then kill "$bus_pid" 2>/dev/null || true; fi
  cleanup
}
trap end_session EXIT
# --print-address writes the address once the daemon takes clients.
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus.out"
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus_pid; } <"$work/bus.out"
export DBUS_SESSION_BUS_ADDRESS
"$launcher" >"$work/launcher.err" 2>&1 &
launcher_pid=$!
# The launcher is there once it owns its name.
gdbus wait --session --timeout 20 org.a11y.Bus ||
  fail "the accessibility bus did not come: $(cat "$work/launcher.err")"

for n in 1 2 3 4 5 6 7 8 9 10; do
  "$dawnrun" add quick "Prog$n" /bin/true >/dev/null
done
mkfifo "$work/dock.out"
"$dock" --plugin "$plugin" >"$work/dock.out" 2>"$work/dock.err" &
dock_pid=$!
exec 4<"$work/dock.out"
up=''
while read -r -t 30 line <&4; do
  [[ $line == "dock: display: X11"* ]] && { up=1; break; }
done
[[ -n $up ]] || fail "the dock did not come up on X11"

# -B: nothing is written into the source tree.
/usr/bin/python3 -B "$(dirname "$0")/screen_reader.py" "$dawnrun" ||
  fail "the screen reader's walk failed"
