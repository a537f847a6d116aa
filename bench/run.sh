#!/usr/bin/env bash
# Runs every benchmark of a release build and prints one table: each row a figure, its median
# with the quartiles over every round of every run and the range of the runs' own medians,
# and its goal where it has one, "met" or "not met".
#   bench/run.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build-release}")
cd "$(dirname "$0")/.."
bin=$build/bin
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# The benchmarks make their home folders and FIFOs under TMPDIR, so they go with $work.
export TMPDIR=$work
runs=${BENCH_RUNS:-5}

rows=()
format='%-50s %10s %-24s %-21s %-9s %-4s %-9s %s'
# figure, median, "[p25, p75]", "runs min-max", "calm/rounds", unit, goal, verdict
add_row() { rows+=("$(printf "$format" "$@")"); }

# A figure from a spread line (NAME MEDIAN P25 P75 RUN_MIN RUN_MAX CALM ROUNDS UNDER_LOAD,
# see bench/Statistics.h) of FILE. The figure is from the rounds that ran at low load
# (bench/Load.h); with too few of them it is from every round and its goal is not judged:
# "taken under load".
#   spread LABEL FILE NAME UNIT [GOAL_OPERATOR GOAL_VALUE]   (operator: le or lt)
spread() {
  local label=$1 file=$2 name=$3 unit=$4 op=${5:-} goal=${6:-}
  local line; line=$(awk -v n="$name" '$1 == n' "$file")
  if [[ -z $line ]]; then add_row "$label" "missing" "" "" "" "$unit" "" ""; return; fi
  local median p25 p75 lo hi calm rounds loaded verdict="" goaltext=""
  read -r _ median p25 p75 lo hi calm rounds loaded <<<"$line"
  if [[ -n $op ]]; then
    goaltext=$([[ $op == le ]] && echo "<= $goal" || echo "< $goal")
    if [[ $loaded == 1 ]]; then
      verdict="taken under load"
    else
      verdict=$(awk -v m="$median" -v g="$goal" -v op="$op" \
        'BEGIN { ok = op == "le" ? m <= g : m < g; print ok ? "met" : "not met" }')
    fi
  elif [[ $loaded == 1 ]]; then
    verdict="taken under load"
  fi
  add_row "$label" "$(printf '%.2f' "$median")" "[$(printf '%.2f' "$p25"), $(printf '%.2f' "$p75")]" \
    "$(printf '%.2f-%.2f' "$lo" "$hi")" "$calm/$rounds" "$unit" "$goaltext" "$verdict"
}
# The machine's load now: the load average and the CPU pressure's 10 s average.
load_now() {
  local psi=""
  [[ -r /proc/pressure/cpu ]] && psi=", cpu pressure $(awk '/^some/ { sub("avg10=", "", $2); print $2 "%" }' /proc/pressure/cpu)"
  echo "load $(cut -d' ' -f1-3 /proc/loadavg)$psi"
}
# The "some" CPU stall total of /proc/pressure/cpu in microseconds (empty without it), and
# whether the time since a given total and moment ran calm (bench/Load.h's 5%).
stall_total() { [[ -r /proc/pressure/cpu ]] && awk '/^some/ { sub("total=", "", $5); print $5 }' /proc/pressure/cpu; }
now_us() { echo $(($(date +%s%N) / 1000)); }
ran_calm() {  # STALL_TOTAL_BEFORE MICROSECONDS_BEFORE
  [[ -n $1 ]] || return 0
  awk -v s0="$1" -v s1="$(stall_total)" -v t0="$2" -v t1="$(now_us)" \
    'BEGIN { exit (t1 > t0 && (s1 - s0) / (t1 - t0) <= 0.05) ? 0 : 1 }'
}
# A section's heading row: what ran and the load around it.
section() { add_row "-- $1 ($(load_now))" "" "" "" "" "" "" ""; }
# "met" when a single value is at most its goal.
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print v + 0 <= g + 0 ? "met" : "not met" }'; }
# A single measured value: LABEL VALUE UNIT [GOAL_TEXT VERDICT]
single() { add_row "$1" "$2" "" "" "" "$3" "${4:-}" "${5:-}"; }

# Google Benchmark CSV -> "name microseconds" lines, and one value of such a file.
gbench() {
  "$@" --benchmark_format=csv 2>/dev/null | awk -F, 'NR > 1 && $1 != "" {
      gsub(/"/, "", $1); t = $3; u = $5;
      if (u == "ns") t /= 1000; else if (u == "ms") t *= 1000; else if (u == "s") t *= 1e6;
      printf "%s %.1f\n", $1, t }'
}
value() { awk -v n="$1" '$1 == n { print $2 }' "$2"; }

began_load=$(load_now)
section "starts"
echo "Starts ($runs runs of 100 shuffled rounds, at 20 MB and 512 MB) ..." >&2
for mb in 20 512; do "$bin/bench_launch" --resident-mb=$mb "$runs" 100; done >"$work/launch"
for size in $(awk '{ n = split($1, p, "/"); print p[n] }' "$work/launch" | sort -u -n); do
  f=$work/launch
  spread "posix_spawn of the program, to main ($size)" "$f" "posix_spawn/main/$size" us
  spread "  to return" "$f" "posix_spawn/return/$size" us
  spread "quick launch (view), to main ($size)" "$f" "quick_launch/main/$size" us
  spread "  to main / posix_spawn of the program" "$f" "quick_launch/main_ratio/$size" x le 1.1
  spread "  to return / posix_spawn's return" "$f" "quick_launch/return_ratio/$size" x le 1.2
  spread "StartEntryProgram, to main / posix_spawn" "$f" "start_entry_program/main_ratio/$size" x
  spread "posix_spawn of /bin/sh -c, to main / posix_spawn" "$f" "posix_spawn_sh/main_ratio/$size" x
  spread "fork + system, to main / posix_spawn" "$f" "fork_system/main_ratio/$size" x
  spread "  to return (copy-on-write) / posix_spawn" "$f" "fork_system/return_ratio/$size" x
  spread "  to reaped (tear-down), us" "$f" "fork_system/reaped/$size" us
  spread "vfork + exec, static, no libc: to main" "$f" "vfork_static/main/$size" us
  spread "  limit / posix_spawn of the program" "$f" "vfork_static/main_ratio/$size" x
done

echo "dawnrun against cat ($runs runs of 30 shuffled rounds) ..." >&2
section "dawnrun"
# The installed dawnrun is timed, as users start it: installed into the scratch folder (never
# into this machine's own folders), it finds its libraries relative to itself.
DESTDIR=$work/installed cmake --install "$build" --prefix /usr/local >/dev/null
BENCH_DAWNRUN=$work/installed/usr/local/bin/dawnrun "$bin/bench_cli" "$runs" 30 >"$work/cli"
spread "cat of the list as TSV, 1000 entries" "$work/cli" cat_tsv us
spread "dawnrun list, 1000 entries" "$work/cli" dawnrun_list us
spread "  dawnrun list / cat" "$work/cli" dawnrun_list_ratio x le 2
spread "one dawnrun add to a list of 999 entries" "$work/cli" dawnrun_add us le 3000
spread "dawnrun path (the tool's bare start)" "$work/cli" dawnrun_path us

echo "Lists ..." >&2
section "lists"
gbench "$bin/bench_lists" >"$work/lists"
for n in 10 1000; do
  single "list save, $n entries (Google Benchmark mean)" "$(value "list_save/$n" "$work/lists")" us
  single "  write + fsync alone" "$(value "list_flush_alone/$n" "$work/lists")" us
  single "  atomic replace alone" "$(value "list_replace_alone/$n" "$work/lists")" us
  single "list load, $n entries" "$(value "list_load/$n" "$work/lists")" us
done
single "SetQuickMenu (10 entries)" "$(value "set_quick_menu/10" "$work/lists")" us

if [[ -x $bin/bench_paint ]]; then
  echo "Painting ..." >&2
  gbench "$bin/bench_paint" >"$work/paint"
  single "dock view full paint" "$(value dock_paint "$work/paint")" us
  single "list view scroll step, 1000 rows" "$(value list_scroll/1000 "$work/paint")" us
  single "  same, 40 rows" "$(value list_scroll/40 "$work/paint")" us
fi

echo "Start-up pacing of the plug-in's run (30 entries, about 30 s) ..." >&2
section "start-up pacing"
"$bin/bench_pacing" 30 >"$work/pacing"
pacing_verdict() {  # VALUE GOAL: met / not met, or "taken under load"
  if [[ $(value pacing_calm "$work/pacing") != 1 ]]; then echo "taken under load"; else verdict "$1" "$2"; fi
}
gap=$(value pacing_max_error_us "$work/pacing")
single "pacing: largest error of a start (to main)" "$gap" us "<= 5000" "$(pacing_verdict "$gap" 5000)"
single "pacing: median error" "$(value pacing_median_error_us "$work/pacing")" us
single "pacing: mean error, first 10" "$(value pacing_first10_mean_us "$work/pacing")" us
single "pacing: mean error, last 10" "$(value pacing_last10_mean_us "$work/pacing")" us

echo "Waits (36 rounds, about 25 s) ..." >&2
section "waits"
stall0=$(stall_total); time0=$(now_us)
"$bin/bench_waits" 9 >"$work/waits"
waits_calm=1; ran_calm "$stall0" "$time0" || waits_calm=0
wait_median() { awk -v n="$1" '$1 == n { print $2 }' "$work/waits"; }
wait_quartiles() { awk -v n="$1" '$1 == n { printf "%s-%s", $3, $4 }' "$work/waits"; }
for kind in path exit; do
  median=$(wait_median "${kind}_wait_to_next_start")
  wait_verdict=$([[ $waits_calm == 1 ]] && verdict "$median" 5000 || echo "taken under load")
  single "$kind wait: true to next start" "$median" us "<= 5000" "$wait_verdict"
  single "  quartiles" "$(wait_quartiles "${kind}_wait_to_next_start")" us
done
single "  inotify wake-up alone" "$(wait_median inotify_wakeup_alone)" us
single "  pidfd wake-up alone" "$(wait_median pidfd_wakeup_alone)" us

# Idle: voluntary context switches (all threads) and CPU time of a dock doing nothing.
threads_switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'; }
cpu_ms() { awk -v hz="$(getconf CLK_TCK)" '{ print int(($14 + $15) * 1000 / hz) }' /proc/"$1"/stat; }
rss_kb() { awk '/^VmRSS/ { print $2 }' /proc/"$1"/status; }
pss_kb() { awk '/^Pss:/ { print $2 }' /proc/"$1"/smaps_rollup 2>/dev/null; }
# The lists a Dock in use holds: ten quick-launch entries and a start-up list of twenty,
# run (one second apart) before the idle time is measured.
fill_lists() {  # HOME
  local i
  for i in $(seq 0 9); do
    HOME=$1 "$bin/dawnrun" add quick "Program $i" /bin/true "--option=$i" >/dev/null
  done
  for i in $(seq 0 19); do
    HOME=$1 "$bin/dawnrun" add startup "Start $i" /bin/true "--option=$i" >/dev/null
  done
}
launcher=() # what starts the dock (the Wayland session's client runner)
measure_dock() {  # label, extra dock arguments...
  local label=$1; shift
  mkdir -p "$work/home-$label"
  local settle=${SETTLE_SECONDS:-3}
  if [[ ${WITH_LISTS:-0} == 1 ]]; then
    fill_lists "$work/home-$label"
    settle=$((settle + 20)) # the start-up run's twenty starts are over
  fi
  HOME=$work/home-$label "${launcher[@]}" "$bin/dawnrun-dock" --quiet "$@" &
  local pid=$!
  sleep "$settle"
  local s0 c0; s0=$(threads_switches $pid); c0=$(cpu_ms $pid)
  sleep 20
  local s1 c1; s1=$(threads_switches $pid); c1=$(cpu_ms $pid)
  single "idle wake-ups over 20 s ($label)" $((s1 - s0)) "" "0" "$(verdict $((s1 - s0)) 0)"
  single "idle CPU over 20 s ($label)" $((c1 - c0)) ms
  single "resident size ($label)" "$(rss_kb $pid)" kB
  single "  proportional set size, PSS ($label)" "$(pss_kb $pid)" kB
  kill -TERM $pid; wait $pid || true
}
echo "Idle and memory, headless (about 25 s, and 45 s with lists) ..." >&2
section "idle, headless"
measure_dock headless-no-lists --headless
WITH_LISTS=1 measure_dock headless-with-lists --headless

# A Dock in the middle of the run of a start-up list of 4 MiB (1000 entries with a parameter
# of 4000 bytes each; the run would last 1000 s): what it holds while the run lasts.
echo "Memory during the run of a 4 MiB start-up list (about 30 s) ..." >&2
mkdir -p "$work/home-big-list"
long=$(printf 'x%.0s' $(seq 4000))
for i in $(seq 0 999); do
  HOME=$work/home-big-list "$bin/dawnrun" add startup "Start $i" /bin/true "--option=$long" >/dev/null
done
HOME=$work/home-big-list "$bin/dawnrun-dock" --quiet --headless &
big=$!
sleep 12
single "resident size during a 4 MiB list's run (headless)" "$(rss_kb $big)" kB
single "  proportional set size, PSS" "$(pss_kb $big)" kB
kill -TERM $big; wait $big || true

# The same after a start-up run whose every wait has ended: met (exit, path) or timed out
# (a bus name nobody owns, a window on a headless Dock).
echo "Idle after waits, headless (about 30 s) ..." >&2
mkdir -p "$work/home-after-waits"
HOME=$work/home-after-waits "$bin/dawnrun" add startup Setup /bin/true --wait exit >/dev/null
HOME=$work/home-after-waits "$bin/dawnrun" add startup Socket /bin/true --wait path "$work" >/dev/null
HOME=$work/home-after-waits "$bin/dawnrun" add startup Tray /bin/true --wait bus org.dawnrun.Nobody --timeout 2 >/dev/null
HOME=$work/home-after-waits "$bin/dawnrun" add startup Panel /bin/true --wait window --timeout 2 >/dev/null
SETTLE_SECONDS=8 measure_dock after-waits --headless

if command -v Xvfb >/dev/null; then
  mkfifo "$work/display"
  Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
  read -r number <"$work/display"
  export DISPLAY=:$number
  echo "Idle and memory on Xvfb, with lists (about 45 s) ..." >&2
  WITH_LISTS=1 measure_dock xvfb-with-lists
  echo "First frame and click to main on Xvfb ($runs runs of 10 rounds) ..." >&2
  section "Xvfb"
  "$bin/bench_xvfb" "$runs" 10 >"$work/xvfb"
  spread "dock start to first painted pixels (Xvfb)" "$work/xvfb" first_frame us lt 20000
  spread "press on the icon to the item's main (Xvfb)" "$work/xvfb" click_to_main us
  spread "  press on the icon to the menu shown" "$work/xvfb" icon_press_to_menu us
  spread "  press on the item to main" "$work/xvfb" item_press_to_main us
fi

if command -v sway >/dev/null; then
  # shellcheck source=../tests/e2e_wayland/sway_session.sh
  source tests/e2e_wayland/sway_session.sh
  mkdir "$work/sway"
  chmod 755 "$work" # the session's user (nobody, as root) must reach its folder
  if sway_session_start "$work/sway" && sway_user_can_read "$bin/dawnrun-dock"; then
    echo "Idle and memory on headless sway (about 25 s) ..." >&2
    launcher=("${sway_run[@]}") # exec'd all the way down: the pid is the dock's
    measure_dock sway --display wayland
    if command -v foot >/dev/null; then
      # A window wait met on Wayland: its watch of the compositor's toplevels has ended.
      echo "Idle after a window wait on headless sway (about 30 s) ..." >&2
      sway_client "$bin/dawnrun" add startup Terminal /usr/bin/foot \
        "--log-level=none sh -c 'sleep 600'" --wait window --timeout 20 >/dev/null
      SETTLE_SECONDS=8 measure_dock sway-after-window-wait --display wayland
      sway_client "$bin/dawnrun" status >&2 || true # the wait's outcome, for the reader
    fi
    kill "$sway_pid"
  else
    echo "headless sway did not start (or cannot read $bin); no Wayland rows" >&2
  fi
fi

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, began at $began_load, ended at $(load_now)"
echo "calm: rounds that ran at low load of all rounds; a figure is from its calm rounds, or from"
echo "all and 'taken under load' when fewer than 10 (or a fifth) were calm"
printf "$format\n" figure median "[p25, p75]" "runs' medians" calm unit goal verdict
for r in "${rows[@]}"; do echo "$r"; done
