#!/usr/bin/env bash
# The installed packages under a real systemd: a throwaway Debian root (made by mmdebstrap,
# cached), booted with systemd as PID 1 in namespaces of its own, with a lingering user
# whose systemd --user runs the headless Dock as a service. The program of a start-up
# entry, one quick launch through the Dock's bus interface and one `dawnrun launch` must
# each run in an app-dawnrun-<program>-<random>.scope of its own in app.slice, `dawnrun
# status` must name those scopes, and stopping the Dock's service must leave them running.
#
# A systemd booted beside the machine's own root would clean the machine's /tmp, and one
# outside a cgroup namespace of its own would make groups in the machine's hierarchies and
# remount /sys/fs/cgroup read-only: the mounts and the cgroup folders are compared before
# and after, and what the test made is taken away on every way out.
#   tests/system/scopes-under-systemd.sh DEBDIR CACHEDIR
# Needs root; as anyone else it skips.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
user=dawnrun-user
fail() {
  echo "scopes: $*" >&2
  exit 1
}

if [[ $(id -u) -ne 0 ]]; then
  echo "scopes: skipped (booting a systemd in namespaces needs root)"
  exit 0
fi
debs=$(realpath "${1:?DEBDIR}")
cache=$(realpath -m "${2:?CACHEDIR}")
for tool in mmdebstrap unshare nsenter setpriv socat; do
  command -v "$tool" >/dev/null || fail "no $tool (tools/install-deps.sh deb installs it)"
done
ls "$debs"/dawnrun_*.deb >/dev/null || fail "no packages in $debs"

# --- The root, made once per build tree --------------------------------------------------
# What the packages need to run, from their own Depends (first choices, versions dropped),
# besides the packages a systemd with a user session needs.
needed() {
  local deb
  for deb in "$debs"/*.deb; do dpkg-deb -f "$deb" Depends; done |
    tr ',' '\n' | sed -E 's/\|.*//; s/\(.*\)//; s/:any//; s/[[:space:]]//g' |
    grep -vE '^(|libosframework.*|dawnrun)$' || true
  printf '%s\n' systemd dbus dbus-user-session libpam-systemd
}
includes=$(needed | sort -u | paste -sd, -)
if [[ ! -d $cache/root || $(cat "$cache/includes" 2>/dev/null) != "$includes" ]]; then
  echo "scopes: making the Debian root in $cache (once per build tree)"
  rm -rf "$cache"
  mkdir -p "$cache"
  # The machine's own package sources and release: nothing but what apt here reaches.
  sources=/etc/apt/sources.list.d/debian.sources
  [[ -f $sources ]] || sources=/etc/apt/sources.list
  # shellcheck source=/dev/null
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mmdebstrap --quiet --variant=apt --include="$includes" "$suite" "$cache/root.new" "$sources" \
    >"$cache/mmdebstrap.log" 2>&1 || fail "mmdebstrap failed: $(tail -20 "$cache/mmdebstrap.log")"
  mv "$cache/root.new" "$cache/root"
  echo "$includes" >"$cache/includes"
fi

# --- What the machine looks like, to be found the same afterwards ------------------------
# Every cgroup folder at and below this test's own group in each hierarchy: where a systemd
# that escaped its namespace would make its slices.
cgroup_folders() {
  local point type opts id controllers path wanted
  while read -r point type opts; do
    while IFS=: read -r id controllers path; do
      if [[ $type == cgroup2 ]]; then
        [[ $id == 0 ]] || continue
      else
        [[ $id != 0 ]] || continue
        wanted=$(tr ',' '\n' <<<"$controllers" | sort)
        [[ $(comm -23 <(echo "$wanted") <(tr ',' '\n' <<<"$opts" | sort)) == "" ]] || continue
      fi
      find "$point$path" -type d 2>/dev/null | sort
    done </proc/self/cgroup
  done < <(awk '{ split($0, sides, " - "); split(sides[2], fs, " ");
                  if (fs[1] == "cgroup" || fs[1] == "cgroup2") print $5, fs[1], fs[3] }' \
             /proc/self/mountinfo)
}
machine_state() {
  cat /proc/self/mountinfo
  cgroup_folders
}

cgroup2=$(awk '{ split($0, sides, " - "); split(sides[2], fs, " "); if (fs[1] == "cgroup2") print $5 }' \
  /proc/self/mountinfo | head -n 1)
[[ -n $cgroup2 ]] || fail "no cgroup2 hierarchy is mounted to give the booted systemd"
own=$(sed -n 's/^0:://p' /proc/self/cgroup)

work=$(mktemp -d)
machine_state >"$work/before"
group="$cgroup2${own%/}/dawnrun-system.$$"
unshare_pid='' init_pid='' listener=''
cleanup() {
  local status=$?
  trap - EXIT
  # Killing the namespace's init ends every process in it, and its end is reported to
  # unshare only once they are all gone; the namespaces and their mounts go with them.
  if [[ -n $unshare_pid ]]; then
    [[ -n $init_pid ]] || init_pid=$(awk '{print $1}' "/proc/$unshare_pid/task/$unshare_pid/children" 2>/dev/null || true)
    if [[ -n $init_pid ]]; then
      kill -KILL "$init_pid" 2>/dev/null || true
    else
      kill -KILL "$unshare_pid" 2>/dev/null || true
    fi
    wait "$unshare_pid" 2>/dev/null || true
  fi
  [[ -n $listener ]] && { kill "$listener" 2>/dev/null || true; wait "$listener" 2>/dev/null || true; }
  if [[ -d $group ]]; then
    find "$group" -depth -type d -exec rmdir {} + 2>/dev/null || true
  fi
  machine_state >"$work/after"
  if ! diff "$work/before" "$work/after" >"$work/changed"; then
    echo "scopes: the machine is not as the test found it:" >&2
    cat "$work/changed" >&2
    status=1
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# --- Boot -----------------------------------------------------------------------------
# Reads lines from descriptor FD until one holds TEXT, within SECONDS.
await_line() { # FD TEXT SECONDS
  local line deadline=$((SECONDS + $3))
  while ((SECONDS < deadline)) && IFS= read -r -t $((deadline - SECONDS)) line <&"$1"; do
    [[ $line == *"$2"* ]] && return 0
  done
  return 1
}
# systemd says READY=1 on its notification socket once it has booted. socat's outputs are
# FIFOs held open here for reading and writing, so it never blocks on them.
mkfifo "$work/notified" "$work/said"
exec 7<>"$work/notified" 8<>"$work/said"
socat -d -d -u UNIX-RECV:"$work/notify" STDOUT >&7 2>&8 &
listener=$!
await_line 8 'starting data transfer loop' 10 || fail "the notification socket did not come up"
mkdir "$work/layers" "$group"
# The booting process enters a group of its own first: that group is the root of the new
# cgroup namespace, and everything the booted systemd makes lands below it.
(
  echo "$BASHPID" >"$group/cgroup.procs"
  exec unshare --pid --fork --kill-child --mount --uts --ipc --net --cgroup --propagation private \
    "$here/container-init.sh" "$cache/root" "$work/layers" "$work/notify" "$debs" "$user" \
    >"$work/console.log" 2>&1
) &
unshare_pid=$!
await_line 7 'READY=1' 120 || fail "the root did not boot: $(tail -30 "$work/console.log")"
init_pid=$(awk '{print $1}' "/proc/$unshare_pid/task/$unshare_pid/children")
[[ -n $init_pid ]] || fail "the namespace's init is gone"

# --- The Dock as a user service, and its programs ----------------------------------------
in_root() { nsenter --target "$init_pid" --all "$@"; }
uid=$(in_root id -u "$user")
as_user() {
  in_root setpriv --reuid="$uid" --regid="$uid" --init-groups \
    env -i HOME="/home/$user" USER="$user" LANG=C.UTF-8 XDG_RUNTIME_DIR="/run/user/$uid" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=/run/user/$uid/bus" PATH=/usr/local/bin:/usr/bin:/bin "$@"
}
# The lingering user's manager, started at boot; both calls return once it is up.
in_root systemctl start "user@$uid.service" || fail "the user manager did not start"
as_user systemctl --user is-system-running --wait >/dev/null ||
  fail "the user manager is not running: $(as_user systemctl --user --failed --no-pager)"

# The manager's journal, followed from its start: each scope it starts is said there.
exec 9< <(in_root journalctl --follow --lines=all --output=cat "_UID=$uid" 2>&1)
journal=$!
# One program per way of starting, each under a name of its own (a copy of sleep).
for probe in startup-probe quick-probe launch-probe; do
  in_root cp /bin/sleep "/usr/local/bin/$probe"
done
as_user dawnrun add startup Probe /usr/local/bin/startup-probe 3600 >/dev/null
as_user dawnrun add quick Quick /usr/local/bin/quick-probe 3600 >/dev/null
as_user dawnrun add quick Launched /usr/local/bin/launch-probe 3600 >/dev/null

# Type=dbus: started once the Dock owns its name; it runs the start-up list as it starts.
dock_name=org.dawnrun.Dock.headless
as_user systemd-run --user --quiet --unit=dawnrun-dock --property=Type=dbus \
  --property=BusName=$dock_name /usr/bin/dock --headless ||
  fail "the Dock did not start: $(in_root journalctl --no-pager -n 30 --output=cat)"
as_user busctl --user call $dock_name /org/dawnrun/Dock org.dawnrun.Dock StartQuickLaunch u 0 ||
  fail "the Dock took no quick launch"
# dawnrun launch in a service of its own, which ends (and kills what is left in its group)
# when dawnrun does: the program lives on only in a scope of its own.
as_user systemd-run --user --quiet --wait --pipe --unit=dawnrun-launch dawnrun launch 1 </dev/null \
  >/dev/null || fail "dawnrun launch failed"

started=0
while ((started < 3)) && await_line 9 'Started app-dawnrun-' 60; do
  started=$((started + 1))
done
((started == 3)) || fail "not every program got a scope: $(in_root journalctl --no-pager -n 40 --output=cat "_UID=$uid")"

# Each program in its own scope, as the kernel sees it.
declare -A pids scopes
for probe in startup-probe quick-probe launch-probe; do
  pids[$probe]=$(pgrep --ns "$init_pid" --nslist pid -x "$probe") || fail "$probe is not running"
  path=$(sed -n 's/^0:://p' "/proc/${pids[$probe]}/cgroup")
  escaped=${probe//-/\\x2d}
  [[ $path == */user@"$uid".service/app.slice/app-dawnrun-"$escaped"-????????????????.scope ]] ||
    fail "$probe is not in a scope of its own in app.slice: $path"
  scopes[$probe]=${path##*/}
done
status=$(as_user dawnrun status --all --json)
for probe in startup-probe quick-probe launch-probe; do
  grep -qF "\"scope\": \"${scopes[$probe]//\\/\\\\}\"" <<<"$status" ||
    fail "dawnrun status does not name ${scopes[$probe]}: $status"
done
if in_root journalctl --no-pager --output=cat "_UID=$uid" | grep -q 'Dawnrun: .*control group'; then
  fail "the Dock says programs stayed in its group: $(in_root journalctl --no-pager --output=cat "_UID=$uid" | grep 'Dawnrun: .*control group')"
fi

# Stopping the Dock's unit ends the Dock and nothing it started.
as_user systemctl --user stop dawnrun-dock.service || fail "the Dock's unit did not stop"
for probe in startup-probe quick-probe launch-probe; do
  kill -0 "${pids[$probe]}" 2>/dev/null || fail "$probe ended with the Dock's unit"
  [[ $(sed -n 's/^0:://p' "/proc/${pids[$probe]}/cgroup") == */"${scopes[$probe]}" ]] ||
    fail "$probe left its scope"
done
kill "$journal" 2>/dev/null || true
echo "scopes: ok (a start-up entry, a quick launch and dawnrun launch each ran in a scope of its own under a booted systemd, and outlived the Dock's unit)"
