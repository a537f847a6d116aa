#!/usr/bin/env bash
# The installed tree works on its own: the installed dock loads the installed Dawnrun.so
# (which starts the start-up list) and the installed dawnrun edits the lists, with no
# environment variable pointing into the build tree.
set -euo pipefail
build=$1
work=$(mktemp -d)
dock_pid=
cleanup() {
  [[ -n $dock_pid ]] && kill "$dock_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install_tree: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/dawnrun-dock bin/dawnrun bin/dawnrun-editor; do [[ -x $prefix/$f ]] || fail "missing $f"; done
plugin=$(find "$prefix" -name Dawnrun.so -path '*/dawnrun/plugins/*' | head -1)
[[ -n $plugin ]] || fail "no Dawnrun.so in a dawnrun/plugins folder"
for f in share/man/man1/dawnrun-dock.1 share/man/man1/dawnrun.1 share/man/man1/dawnrun-editor.1 \
         share/bash-completion/completions/dawnrun share/zsh/vendor-completions/_dawnrun \
         share/fish/vendor_completions.d/dawnrun.fish etc/xdg/autostart/dawnrun-dock.desktop \
         share/applications/org.dawnrun.Dawnrun.desktop \
         share/metainfo/org.dawnrun.Dawnrun.metainfo.xml \
         share/icons/hicolor/scalable/apps/dawnrun.svg; do
  [[ -f $prefix/$f ]] || fail "missing $f"
done

export HOME=$work/home
mkdir -p "$HOME"
unset LD_LIBRARY_PATH DISPLAY
# A private runtime folder: the headless Dock's one-per-user lock lives there.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$prefix/bin/dawnrun" --version | grep -q 0.3 || fail "dawnrun --version"

# The start-up program writes into a FIFO; reading it blocks until the Dock has started it.
fifo=$work/started
mkfifo "$fifo"
"$prefix/bin/dawnrun" add startup Probe /bin/sh "-c 'echo started > $fifo'"
"$prefix/bin/dawnrun" list startup | grep -q "Probe" || fail "dawnrun list does not show the entry"

"$prefix/bin/dawnrun-dock" --headless >"$work/dock.out" 2>"$work/dock.err" &
dock_pid=$!
line=$(timeout 20 cat "$fifo") || fail "the installed dock did not start the start-up list: $(cat "$work/dock.err")"
[[ $line == started ]] || fail "unexpected output from the started program: $line"


kill -TERM "$dock_pid"
status=0
wait "$dock_pid" || status=$?
dock_pid=
[[ $status -eq 0 ]] || fail "dock exited with $status after SIGTERM"
# Read only now: the dock's output may sit in its buffer until it exits.
grep -qi dawnrun "$work/dock.out" || fail "the dock did not report loading Dawnrun: $(cat "$work/dock.out")"
echo "install_tree: ok"
