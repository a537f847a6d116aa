#!/usr/bin/env bash
# Installs the built packages on this machine, runs the installed dawnrun, the installed Dock
# once headless and once through its autostart entry under a window manager, removes and
# purges the packages, and checks that nothing of them is left but the user's lists. Needs root; leaves the machine's package set as it found it.
#   tools/deb/install-test.sh DEBDIR
set -euo pipefail
debs=$(realpath "${1:-build-deb}")
packages=(dawnrun libosframework0.3 libosframework-base0.3)
fail() { echo "deb-test: $*" >&2; exit 1; }

if [[ $(id -u) -ne 0 ]]; then
  echo "deb-test: skipped (installing packages needs root)"
  exit 0
fi
for pkg in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed'; then
    echo "deb-test: skipped ($pkg is installed here already; the test would replace it)"
    exit 0
  fi
done

work=$(mktemp -d)
dock_pid='' wm_pid='' xvfb_pid=''
cleanup() {
  for pid in $dock_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  dpkg -P "${packages[@]}" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

dpkg -i "$debs"/libosframework-base0.3_*.deb "$debs"/libosframework0.3_*.deb "$debs"/dawnrun_*.deb >"$work/dpkg.log" 2>&1 ||
  fail "dpkg -i failed: $(cat "$work/dpkg.log")"
dpkg -L "${packages[@]}" | sort -u >"$work/files"
# The plug-in's icon travels in a resource archive at the end of its file, behind the part
# that stripping keeps: its trailer must still be the file's last bytes.
plugin=$(grep '/dawnrun/plugins/Dawnrun.so$' "$work/files") || fail "no Dawnrun.so in the package"
[[ $(tail -c 8 "$plugin" | head -c 6) == DRRSRC ]] || fail "the packaged Dawnrun.so lost its resources"

export HOME=$work/home
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY LD_LIBRARY_PATH
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
[[ $(command -v dawnrun) == /usr/bin/dawnrun ]] || fail "dawnrun is not /usr/bin/dawnrun"
fifo=$work/started
mkfifo "$fifo"
dawnrun add startup Probe /bin/sh "-c 'echo started > $fifo'" >/dev/null
dawnrun list startup | grep -q Probe || fail "the installed dawnrun does not list its entry"

# The installed Dock finds the installed plug-in by itself and starts the start-up list.
/usr/bin/dawnrun-dock --headless >"$work/dock.out" 2>"$work/dock.err" &
dock_pid=$!
line=$(timeout 30 cat "$fifo") || fail "the installed Dock did not start the list: $(cat "$work/dock.err")"
[[ $line == started ]] || fail "unexpected output of the started program: $line"
kill -TERM "$dock_pid"
wait "$dock_pid" || fail "the Dock exited with $? after SIGTERM"
dock_pid=

# A log-in as a new user would have it: a window manager on a fresh X display, the session's
# autostart run (dex -a) over the installed entry, and the Dock's strip along the top edge.
entry=/etc/xdg/autostart/dawnrun-dock.desktop
[[ -f $entry ]] || fail "no autostart entry at $entry"
grep -qx 'Exec=/usr/bin/dawnrun-dock --quiet' "$entry" || fail "the autostart entry does not run /usr/bin/dawnrun-dock: $(grep ^Exec= "$entry")"
session=$work/session
mkdir -p "$session/autostart"
# Only this entry: the machine's other autostart entries are not the test's to run.
ln -s "$entry" "$session/autostart/"
# Xvfb picks a free display and names it once it takes clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 30 number <"$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$number
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
dex -a -e Openbox -s "$session/autostart" >"$work/dex.log" 2>&1 || fail "dex -a failed: $(cat "$work/dex.log")"
strip=$(timeout 30 xdotool search --sync --classname dock 2>/dev/null | head -n 1) ||
  fail "no strip appeared after the autostart run: $(cat "$work/dex.log")"
geometry=$(xwininfo -id "$strip" | awk '/Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} END {print y, w}')
[[ $geometry == "0 1024" ]] || fail "the strip is not along the top edge, full width: y and width $geometry"
dock_pid=$(xdotool getwindowpid "$strip")
kill -TERM "$dock_pid"
timeout 30 tail --pid="$dock_pid" -f /dev/null || fail "the Dock did not end on SIGTERM"
dock_pid=
kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true
wait "$wm_pid" "$xvfb_pid" 2>/dev/null || true
wm_pid='' xvfb_pid=''
unset DISPLAY

dpkg -r "${packages[@]}" >>"$work/dpkg.log" 2>&1 || fail "dpkg -r failed"
dpkg -P "${packages[@]}" >>"$work/dpkg.log" 2>&1 || fail "dpkg -P failed"
left=()
while read -r path; do
  # Folders the system owns (/usr/bin, /etc/xdg...) stay; what the packages brought must not.
  [[ -e $path && ! -d $path ]] && left+=("$path")
  [[ -d $path && $path == *dawnrun* ]] && left+=("$path/")
done <"$work/files"
[[ ${#left[@]} -eq 0 ]] || fail "left after purge: ${left[*]}"
[[ -f $HOME/Settings/Dawnrun/Dawnrun ]] || fail "the user's list went with the package"
echo "deb-test: ok (installed, ran dawnrun, the Dock headless and through the autostart entry under openbox, removed, purged, nothing left)"
