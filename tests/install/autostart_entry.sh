#!/usr/bin/env bash
# The installed autostart entry starts the Dock of the prefix it was installed to, on the
# user's X display: two prefixes (one with a space in its name, one with a quote as well)
# each get an entry that passes desktop-file-validate, names its icon by the theme name the
# prefix installs, is skipped once that prefix's Dock is gone (TryExec=), says its name in
# German too, and whose Exec= line, unchanged, starts that prefix's Dock on a private X server. The first is found
# and started as a session starts its autostart folder (dex -a); the second one's quoting is
# read as GLib-based sessions read it (dex cannot parse an escaped quote). A /usr install
# staged with DESTDIR puts the entry under /etc/xdg/autostart.
set -euo pipefail
build=$1
for tool in desktop-file-validate dex Xvfb xwininfo; do
  command -v "$tool" >/dev/null || { echo "autostart_entry: $tool is missing; skipped"; exit 77; }
done
work=$(mktemp -d)
xvfb_pid='' dock_pid=''
cleanup() {
  [[ -n $dock_pid ]] && kill "$dock_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "autostart_entry: $*" >&2; exit 1; }

value() {  # value KEY FILE: the entry's value of KEY, string escapes undone
  local line
  line=$(grep -m1 "^$1=" "$2") || fail "$2 has no $1="
  line=${line#*=}
  printf '%s' "${line//\\\\/\\}"
}

# The process whose program is the file $1 (the Dock the entry started, a grandchild when
# dex started it).
pid_of_program() {
  local exe pid
  for exe in /proc/[0-9]*/exe; do
    [[ $(readlink "$exe" 2>/dev/null) == "$1" ]] || continue
    pid=${exe#/proc/}
    echo "${pid%/exe}"
    return 0
  done
  return 1
}

export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME" "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset LD_LIBRARY_PATH
fifo=$work/started
mkfifo "$fifo"

# A private X server per run, so that each Dock finds the display unclaimed.
start_x() {
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/displayfd" 2>"$work/xvfb.err" &
  xvfb_pid=$!
  local number
  read -r -t 30 number <"$work/displayfd" || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
  rm "$work/displayfd"
  export DISPLAY=:$number
}
stop_x() {
  kill "$xvfb_pid"
  wait "$xvfb_pid" || true
  xvfb_pid=
}

# Starts the entry (how: dex or shell), waits for the start-up program to write into the
# FIFO, and checks that the Dock that started it is the prefix's own and shows its strip.
run_entry() {  # run_entry ENTRY PREFIX dex|shell
  local entry=$1 prefix=$2 how=$3 exec_line line pid
  exec_line=$(value Exec "$entry")
  [[ $exec_line != *%* ]] || fail "unexpected field code in Exec=$exec_line"
  start_x
  if [[ $how == dex ]]; then
    XDG_CONFIG_DIRS=$prefix/etc/xdg dex --autostart --wait >"$work/dock.out" 2>"$work/dock.err" &
  else
    # Desktop-entry quoting is shell double quoting with fewer escapes: the shell reads it.
    eval "set -- $exec_line"
    [[ $1 == "$prefix/bin/dawnrun-dock" ]] || fail "Exec= runs $1, not $prefix/bin/dawnrun-dock"
    "$@" >"$work/dock.out" 2>"$work/dock.err" &
  fi
  dock_pid=$!
  line=$(timeout 20 cat "$fifo") ||
    fail "the entry's dock did not start the list: $(cat "$work/dock.out" "$work/dock.err")"
  [[ $line == started ]] || fail "unexpected output from the started program: $line"
  pid=$(pid_of_program "$prefix/bin/dawnrun-dock") || fail "no Dock of $prefix runs"
  xwininfo -name Dock >/dev/null 2>&1 || fail "the Dock of $prefix shows no strip on $DISPLAY"
  kill -TERM "$pid"
  wait "$dock_pid" || fail "the entry's dock ended with $? after SIGTERM"
  dock_pid=
  stop_x
}

first=1
for prefix in "$work/with space" "$work/two words \"quoted\""; do
  cmake --install "$build" --prefix "$prefix" >/dev/null
  entry=$prefix/etc/xdg/autostart/dawnrun-dock.desktop
  [[ -f $entry ]] || fail "no autostart entry in $prefix"
  desktop-file-validate "$entry" || fail "$entry does not validate"
  cmp -s "$entry" "$prefix/share/dawnrun/dawnrun-dock.desktop" || fail "the share copy differs"
  [[ $(value Icon "$entry") == dawnrun ]] || fail "Icon= is not the theme name: $(value Icon "$entry")"
  for size in 16x16 24x24 32x32 48x48 64x64 128x128 256x256; do
    [[ -f $prefix/share/icons/hicolor/$size/apps/dawnrun.png ]] || fail "no $size icon in $prefix"
  done
  [[ -f $prefix/share/icons/hicolor/scalable/apps/dawnrun.svg ]] || fail "no scalable icon in $prefix"
  [[ $(value TryExec "$entry") == "$prefix/bin/dawnrun-dock" ]] ||
    fail "TryExec= names $(value TryExec "$entry"), not $prefix/bin/dawnrun-dock"
  [[ $(value 'Name\[de\]' "$entry") == Dawnrun-Dock ]] || fail "no German Name= in $entry"
  if ((first)); then
    "$prefix/bin/dawnrun" add startup Probe /bin/sh "-c 'echo started > $fifo'"
    run_entry "$entry" "$prefix" dex
    # A package removed but its entry left behind: the session skips the entry.
    mv "$prefix/bin/dawnrun-dock" "$work/dock.aside"
    skipped=$(XDG_CONFIG_DIRS=$prefix/etc/xdg dex --autostart --dry-run 2>&1)
    mv "$work/dock.aside" "$prefix/bin/dawnrun-dock"
    [[ $skipped != *"$prefix/bin/dawnrun-dock"* ]] || fail "the entry runs a Dock that is gone: $skipped"
    first=0
  else
    run_entry "$entry" "$prefix" shell
  fi
done

DESTDIR=$work/stage cmake --install "$build" --prefix /usr >/dev/null
entry=$work/stage/etc/xdg/autostart/dawnrun-dock.desktop
[[ -f $entry ]] || fail "a /usr install has no entry under /etc/xdg/autostart"
[[ $(value Exec "$entry") == "/usr/bin/dawnrun-dock --quiet" ]] || fail "Exec= of the /usr entry: $(value Exec "$entry")"
[[ $(value TryExec "$entry") == /usr/bin/dawnrun-dock ]] || fail "TryExec= of the /usr entry: $(value TryExec "$entry")"
echo "autostart_entry: ok"
