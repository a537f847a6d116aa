# shellcheck shell=bash
# A private headless sway session, for the Wayland end-to-end test and the benchmarks.
# Sourced, not run:
#   sway_session_start FOLDER [CONFIG_LINE]...  starts sway with FOLDER/run as its runtime
#       folder and FOLDER/home as the home of the session; sets sway_pid, socket and
#       swaysock; returns 1 (see FOLDER/sway.log) when it does not come up within 30 s.
#   sway_client COMMAND...                       runs COMMAND as a client of the session.
#   "${sway_run[@]}" COMMAND... &                the same in the background: as a simple
#       command it is exec'd all the way down, so $! is COMMAND's own pid (a function in the
#       background would leave $! to a subshell, and a kill of it to COMMAND's parent only).
#   sway_user_can_read FILE                      whether the session's user can read FILE.
#   sway_passed_on                               the caller's sanitizer settings as NAME=VALUE
#       words, for clients that the session starts with a clean environment.
#   sway_require_readable FILE...                ends the test through the caller's fail()
#       when the session's user cannot read a FILE.
#   sway_show_logs FOLDER                        the Dock's standard error (FOLDER/dock.err)
#       and the end of sway's log, on standard error, for a failure's report.
#   sway_require TOOL...                         ends the test as skipped (77) when a TOOL,
#       or setpriv that a session started as root needs, is missing.
#   sway_input_start INPUT_CLIENT                starts the tests' input client in the
#       session (INPUT_PID is its pid) and waits for its word that it is ready; do_input
#       COMMAND... then sends it each COMMAND and waits for its "ok". Both end the test
#       through the caller's fail().
#   sway_test_begin PID_NAME...                  makes the test's folder $work, and arranges that
#       on exit the processes whose pids the variables PID_NAME... hold end in that order,
#       then sway and the input client, and the folder goes; defines a fail MESSAGE that
#       shows the logs and ends the test (a test that shows more defines its own after).
#   sway_bus_start                               a session bus as the session's user: bus_pid
#       and address; client then runs COMMAND as a client that uses it.
#   sway_window_events_start                     sway's window events, one JSON object a line,
#       on descriptor 5 (events_pid is the subscriber's pid).
#   sway_wait_window FILTER [JQ_ARGUMENT...]     waits up to 30 s a line for the next window
#       event of descriptor 5 that the jq FILTER holds of (--arg NAME VALUE... for it).
# sway refuses to run as root: as root, sway and every client of it run as nobody, which
# owns the runtime folder (mode 0700, as the protocol wants) and the home folder. As anyone
# else they run as the caller; sway_uid is the session's user either way.
# PATH puts FOLDER/bin first, for stand-ins of programs.
sway_nobody=65534
sway_as_user=()
sway_uid=$(id -u)
if [[ $sway_uid -eq 0 ]]; then
  sway_uid=$sway_nobody
  sway_as_user=(setpriv "--reuid=$sway_nobody" "--regid=$sway_nobody" --clear-groups)
fi

sway_passed_on=()
for sway_setting in ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
  if [[ -n ${!sway_setting:-} ]]; then sway_passed_on+=("$sway_setting=${!sway_setting}"); fi
done

sway_user_can_read() { "${sway_as_user[@]}" test -r "$1"; }

sway_session_start() {
  local folder=$1; shift
  chmod 755 "$folder"
  if ! sway_user_can_read "$folder/."; then
    echo "sway_session: uid $sway_uid cannot reach $folder" >"$folder/sway.log"
    return 1
  fi
  mkdir -m 0700 "$folder/run"
  mkdir -p "$folder/home" "$folder/bin"
  mkfifo "$folder/run/ready"
  if [[ ${#sway_as_user[@]} -gt 0 ]]; then
    chown -R "$sway_nobody:$sway_nobody" "$folder/run" "$folder/home"
  fi
  # No bar, one output, no X server, and a word on a FIFO once it is up.
  {
    echo "output HEADLESS-1 resolution 1280x800 position 0,0"
    echo "xwayland disable"
    printf '%s\n' "$@"
    echo "exec sh -c 'echo \"\$WAYLAND_DISPLAY \$SWAYSOCK\" > \"\$XDG_RUNTIME_DIR/ready\"'"
  } >"$folder/sway.conf"
  sway_session=(env -i PATH="$folder/bin:/usr/bin:/bin" HOME="$folder/home"
                XDG_RUNTIME_DIR="$folder/run" LANG=C.UTF-8)
  "${sway_session[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${sway_as_user[@]}" sway -c "$folder/sway.conf" >"$folder/sway.log" 2>&1 &
  # shellcheck disable=SC2034 # for the caller
  sway_pid=$!
  # Opened both ways, so that the open does not wait for a writer a sway that failed never
  # brings, and the read's deadline holds.
  read -r -t 30 socket swaysock <>"$folder/run/ready" || return 1
  sway_run=("${sway_session[@]}" WAYLAND_DISPLAY="$socket" SWAYSOCK="$swaysock"
            "${sway_as_user[@]}")
}

sway_client() { "${sway_run[@]}" "$@"; }

sway_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is missing; skipped"; exit 77; }
  done
  if [[ ${#sway_as_user[@]} -gt 0 ]] && ! command -v setpriv >/dev/null; then
    echo "e2e: setpriv is missing; skipped"; exit 77
  fi
}

sway_input_start() {
  coproc INPUT { exec "${sway_run[@]}" "$1"; }
  exec 6<&"${INPUT[0]}" 7>&"${INPUT[1]}"
  local line=''
  read -r -t 30 line <&6 || true
  [[ $line == ready ]] || fail "wayland-input did not start: $line"
}

do_input() {  # COMMAND...: each must answer ok
  local command reply
  for command in "$@"; do
    echo "$command" >&7
    read -r -t 30 reply <&6 || fail "wayland-input did not answer \"$command\""
    [[ $reply == ok ]] || fail "wayland-input: \"$command\": $reply"
  done
}

sway_require_readable() {
  local file
  for file in "$@"; do
    sway_user_can_read "$file" ||
      fail "$file is not readable by uid $sway_uid; make the build folder's path o+rx"
  done
}

sway_show_logs() {
  [[ -f $1/dock.err ]] && sed 's/^/e2e: dock stderr: /' "$1/dock.err" >&2
  [[ -f $1/sway.log ]] && tail -n 20 "$1/sway.log" | sed 's/^/e2e: sway: /' >&2
  return 0
}

sway_test_begin() {
  work=$(mktemp -d)
  sway_pid=''
  sway_test_pids=("$@")
  local name
  for name in "$@"; do printf -v "$name" '%s' ''; done
  trap sway_test_end EXIT
  fail() {
    echo "e2e: $*" >&2
    sway_show_logs "$work"
    exit 1
  }
}

sway_test_end() {
  local name
  for name in "${sway_test_pids[@]}"; do
    if [[ -n ${!name:-} ]]; then kill "${!name}" 2>/dev/null || true; fi
  done
  if [[ -n ${sway_pid:-} ]]; then kill "$sway_pid" 2>/dev/null || true; fi
  if [[ -n ${INPUT_PID:-} ]]; then kill "$INPUT_PID" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}

sway_bus_start() {
  # Its first line is its address.
  mkfifo "$work/bus.address"
  "${sway_run[@]}" dbus-daemon --session --nofork --print-address=1 >"$work/bus.address" &
  bus_pid=$!
  read -r -t 30 address <"$work/bus.address" || fail "the bus daemon gave no address"
  client() { sway_client env DBUS_SESSION_BUS_ADDRESS="$address" "$@"; }
}

sway_window_events_start() {
  mkfifo "$work/events"
  "${sway_run[@]}" swaymsg -m -t subscribe '["window"]' >"$work/events" &
  events_pid=$!
  exec 5<"$work/events"
}

sway_wait_window() {
  local filter=$1 line
  shift
  while read -r -t 30 line <&5; do
    jq -e "$@" "$filter" <<<"$line" >/dev/null && return 0
  done
  return 1
}
