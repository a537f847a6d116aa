#!/usr/bin/env bash
# Runs a test program as a client of a private headless sway session, which it starts first
# and ends after; the program's status is the script's. Skipped (77) without sway.
#   in_sway_session.sh PROGRAM [ARGUMENT]...
set -euo pipefail
command -v sway >/dev/null || { echo "waits: sway is missing; skipped"; exit 77; }
if [[ $(id -u) -eq 0 ]] && ! command -v setpriv >/dev/null; then
  echo "waits: setpriv is missing; skipped"; exit 77
fi
# shellcheck source=../e2e_wayland/sway_session.sh
source "$(dirname "$0")/../e2e_wayland/sway_session.sh"

work=$(mktemp -d)
sway_pid=''
cleanup() {
  if [[ -n $sway_pid ]]; then kill "$sway_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if ! sway_session_start "$work"; then
  echo "waits: sway did not start" >&2
  sed 's/^/waits: sway: /' "$work/sway.log" >&2
  exit 1
fi
sway_user_can_read "$1" ||
  { echo "waits: $1 is not readable by uid $sway_uid; make the build folder's path o+rx" >&2; exit 1; }
# The session starts its clients with a clean environment: the sanitizers' settings go along.
sway_client env "${sway_passed_on[@]}" "$@"
