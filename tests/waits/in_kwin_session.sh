#!/usr/bin/env bash
# Runs a test program as a client of a private headless KWin (kwin_wayland --virtual), which
# it starts first and ends after; the program's status is the script's. Skipped (77) without
# kwin_wayland.
#   in_kwin_session.sh PROGRAM [ARGUMENT]...
set -euo pipefail
kwin=$(command -v kwin_wayland) || { echo "waits: kwin_wayland is missing; skipped"; exit 77; }
# The same user as the sway session: as root, nobody.
# shellcheck source=../e2e_wayland/sway_session.sh
source "$(dirname "$0")/../e2e_wayland/sway_session.sh"
if [[ ${#sway_as_user[@]} -gt 0 ]] && ! command -v setpriv >/dev/null; then
  echo "waits: setpriv is missing; skipped"; exit 77
fi

work=$(mktemp -d)
kwin_pid=''
cleanup() {
  if [[ -n $kwin_pid ]]; then kill "$kwin_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

chmod 755 "$work"
mkdir -m 0700 "$work/run"
mkdir -p "$work/home"
mkfifo "$work/run/ready"
if [[ ${#sway_as_user[@]} -gt 0 ]]; then
  chown -R "$sway_nobody:$sway_nobody" "$work/run" "$work/home"
fi
# The installed binary carries a file capability (CAP_SYS_RESOURCE) that a container's
# bounding set may lack, and then it cannot be executed at all; a copy carries none and needs
# none for a virtual session.
cp "$kwin" "$work/kwin_wayland"
session=(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8)
# KWin offers its window list only to programs whose desktop file asks for it
# (X-KDE-Wayland-Interfaces); a test binary has none.
kwin_only=(KWIN_WAYLAND_NO_PERMISSION_CHECKS=1)
# KWin starts the program after it as its first client, once it is up: that one writes the
# socket's name on the FIFO.
"${session[@]}" "${kwin_only[@]}" "${sway_as_user[@]}" "$work/kwin_wayland" --virtual --socket wayland-dawnrun \
  --width 800 --height 600 \
  "sh -c 'echo \$WAYLAND_DISPLAY > \$XDG_RUNTIME_DIR/ready'" >"$work/kwin.log" 2>&1 &
kwin_pid=$!
# Opened both ways, so that the open does not wait for a writer a KWin that failed never
# brings, and the read's deadline holds.
if ! read -r -t 60 socket <>"$work/run/ready"; then
  echo "waits: kwin_wayland did not start" >&2
  sed 's/^/waits: kwin: /' "$work/kwin.log" >&2
  exit 1
fi
sway_user_can_read "$1" ||
  { echo "waits: $1 is not readable by uid $sway_uid; make the build folder's path o+rx" >&2; exit 1; }
"${session[@]}" WAYLAND_DISPLAY="$socket" "${sway_as_user[@]}" env "${sway_passed_on[@]}" "$@"
