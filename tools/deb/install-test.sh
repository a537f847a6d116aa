#!/usr/bin/env bash
# Installs the built packages on this machine, runs the installed dawnrun and the installed
# Dock once, removes and purges the packages, and checks that nothing of them is left but
# the user's lists. Needs root; leaves the machine's package set as it found it.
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
dock_pid=
cleanup() {
  [[ -n $dock_pid ]] && kill "$dock_pid" 2>/dev/null || true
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
/usr/bin/dock --headless >"$work/dock.out" 2>"$work/dock.err" &
dock_pid=$!
line=$(timeout 30 cat "$fifo") || fail "the installed Dock did not start the list: $(cat "$work/dock.err")"
[[ $line == started ]] || fail "unexpected output of the started program: $line"
kill -TERM "$dock_pid"
wait "$dock_pid" || fail "the Dock exited with $? after SIGTERM"
dock_pid=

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
echo "deb-test: ok (installed, ran the Dock and dawnrun, removed, purged, nothing left)"
