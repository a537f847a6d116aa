#!/usr/bin/env bash
# The installed autostart entry starts the Dock of the prefix it was installed to: two
# prefixes (one with a space and a quote in its name) each get an entry that passes
# desktop-file-validate and whose Exec= line starts that prefix's Dock, with an icon that is
# there. A /usr install staged with DESTDIR puts the entry under /etc/xdg/autostart.
set -euo pipefail
build=$1
work=$(mktemp -d)
dock_pid=
cleanup() {
  [[ -n $dock_pid ]] && kill "$dock_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "autostart_entry: $*" >&2; exit 1; }
command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is missing"; exit 77; }

value() {  # value KEY FILE: the entry's value of KEY, string escapes undone
  local line
  line=$(grep -m1 "^$1=" "$2") || fail "$2 has no $1="
  line=${line#*=}
  printf '%s' "${line//\\\\/\\}"
}

export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset LD_LIBRARY_PATH DISPLAY
fifo=$work/started
mkfifo "$fifo"

# Runs the entry's Exec= line (headless: no display here) and waits for the start-up
# program to write into the FIFO; the Dock that started it must be the prefix's own.
run_entry() {  # run_entry ENTRY PREFIX
  local entry=$1 prefix=$2 exec_line line
  exec_line=$(value Exec "$entry")
  [[ $exec_line != *%* ]] || fail "unexpected field code in Exec=$exec_line"
  # Desktop-entry quoting is shell double quoting with fewer escapes: the shell reads it.
  eval "set -- $exec_line"
  [[ $1 == "$prefix/bin/dock" ]] || fail "Exec= runs $1, not $prefix/bin/dock"
  "$@" --headless >"$work/dock.out" 2>"$work/dock.err" &
  dock_pid=$!
  line=$(timeout 20 cat "$fifo") || fail "the entry's dock did not start the list: $(cat "$work/dock.err")"
  [[ $line == started ]] || fail "unexpected output from the started program: $line"
  [[ $(readlink "/proc/$dock_pid/exe") == "$prefix/bin/dock" ]] || fail "not the prefix's dock"
  kill -TERM "$dock_pid"
  wait "$dock_pid" || fail "the entry's dock ended with $? after SIGTERM"
  dock_pid=
}

first=1
for prefix in "$work/one" "$work/two words \"quoted\""; do
  cmake --install "$build" --prefix "$prefix" >/dev/null
  entry=$prefix/etc/xdg/autostart/dawnrun-dock.desktop
  [[ -f $entry ]] || fail "no autostart entry in $prefix"
  desktop-file-validate "$entry" || fail "$entry does not validate"
  cmp -s "$entry" "$prefix/share/dawnrun/dawnrun-dock.desktop" || fail "the share copy differs"
  icon=$(value Icon "$entry")
  [[ $icon == "$prefix/"* && -f $icon ]] || fail "Icon=$icon is not the prefix's installed icon"
  if ((first)); then
    "$prefix/bin/dawnrun" add startup Probe /bin/sh "-c 'echo started > $fifo'"
    first=0
  fi
  run_entry "$entry" "$prefix"
done

DESTDIR=$work/stage cmake --install "$build" --prefix /usr >/dev/null
entry=$work/stage/etc/xdg/autostart/dawnrun-dock.desktop
[[ -f $entry ]] || fail "a /usr install has no entry under /etc/xdg/autostart"
[[ $(value Exec "$entry") == "/usr/bin/dock --quiet" ]] || fail "Exec= of the /usr entry: $(value Exec "$entry")"
[[ $(value Icon "$entry") == /usr/share/icons/hicolor/24x24/apps/dawnrun.png ]] ||
  fail "Icon= of the /usr entry: $(value Icon "$entry")"
echo "autostart_entry: ok"
