# shellcheck shell=bash
# Shared by the X11 end-to-end scripts (sourced): a work folder that goes with the script,
# `fail`, and a private Xvfb that names its display on a descriptor once it takes clients, so
# nothing waits for it by sleeping. A script sets dock_pid for the Dock it starts.
work=$(mktemp -d)
xvfb_pid='' dock_pid=''
cleanup() {
  if [[ -n $dock_pid ]]; then kill "$dock_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "e2e: $*" >&2
  [[ -f $work/dock.err ]] && sed 's/^/e2e: dock stderr: /' "$work/dock.err" >&2
  exit 1
}

# start_xvfb WIDTHxHEIGHTxDEPTH [XVFB ARGUMENT...]: starts the server and exports DISPLAY.
start_xvfb() {
  local screen=$1 number
  shift
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 "$@" -screen 0 "$screen" -nolisten tcp 3>"$work/displayfd" \
    2>"$work/xvfb.err" &
  xvfb_pid=$!
  read -r -t 30 number <"$work/displayfd" || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
  export DISPLAY=:$number
}
