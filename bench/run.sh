#!/usr/bin/env bash
# Runs every benchmark of a release build and prints one table: each row a figure, its value,
# the reference measured in the same run, and the ratio of the two.
#   bench/run.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build-release}")
cd "$(dirname "$0")/.."
bin=$build/bin
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# The benchmarks make their home folders under TMPDIR, so they go with $work.
export TMPDIR=$work

rows=()
row() {  # figure, value, unit, reference value (or "-"), reference name
  local ratio="-"
  if [[ $4 != "-" ]]; then ratio=$(awk -v a="$2" -v b="$4" 'BEGIN{ if (b > 0) printf "%.2f", a / b; else print "-" }'); fi
  rows+=("$(printf '%-34s %12s %-4s %12s %-22s %7s' "$1" "$2" "$3" "$4" "$5" "$ratio")")
}

# Google Benchmark CSV -> "name microseconds" lines.
gbench() {
  "$@" --benchmark_format=csv 2>/dev/null | awk -F, 'NR > 1 && $1 != "" {
      gsub(/"/, "", $1); t = $3; u = $5;
      if (u == "ns") t /= 1000; else if (u == "ms") t *= 1000; else if (u == "s") t *= 1e6;
      printf "%s %.1f\n", $1, t }'
}
value() { awk -v n="$1" '$1 == n { print $2 }' "$2"; }

echo "Quick launch (20 MB and 1 GB host, about 30 s) ..." >&2
for mb in 20 1024; do "$bin/bench_launch" --resident-mb=$mb 300; done >"$work/launch"
for size in $(awk '{ split($1, p, "/"); print p[2] }' "$work/launch" | sort -u -n); do
  spawn=$(value "posix_spawn/$size" "$work/launch")
  row "quick launch HandleMessage ($size)" "$(value "quick_launch/$size" "$work/launch")" us "$spawn" "posix_spawn ($size)"
  row "  StartCommandLine alone ($size)" "$(value "start_command_line/$size" "$work/launch")" us "$spawn" "posix_spawn ($size)"
  row "  ListFile::Load alone ($size)" "$(value "list_load/$size" "$work/launch")" us "$spawn" "posix_spawn ($size)"
  row "fork + system ($size)" "$(value "fork_system/$size" "$work/launch")" us "$spawn" "posix_spawn ($size)"
done
small=$(awk '$1 ~ /^quick_launch\// { print $2; exit }' "$work/launch")
large=$(awk '$1 ~ /^quick_launch\// { v = $2 } END { print v }' "$work/launch")
row "quick launch, 1 GB against 20 MB" "$large" us "$small" "quick launch (20 MB)"

echo "Lists ..." >&2
gbench "$bin/bench_lists" >"$work/lists"
for n in 10 1000; do
  flush=$(value "list_flush_alone/$n" "$work/lists")
  row "list save, $n entries" "$(value "list_save/$n" "$work/lists")" us "$flush" "flush alone ($n)"
  row "  atomic replace alone, $n entries" "$(value "list_replace_alone/$n" "$work/lists")" us "$flush" "flush alone ($n)"
  row "list load, $n entries" "$(value "list_load/$n" "$work/lists")" us "-" ""
done
row "SetQuickMenu (10 entries)" "$(value "set_quick_menu/10" "$work/lists")" us "-" ""

if [[ -x $bin/bench_paint ]]; then
  echo "Painting ..." >&2
  gbench "$bin/bench_paint" >"$work/paint"
  row "dock view full paint" "$(value dock_paint "$work/paint")" us "-" ""
  row "list view scroll step, 1000 rows" "$(value list_scroll/1000 "$work/paint")" us \
    "$(value list_scroll/40 "$work/paint")" "same, 40 rows"
fi

echo "Start-up pacing (30 entries, about 30 s) ..." >&2
"$bin/bench_pacing" 30 >"$work/pacing"
row "pacing: largest gap to due time" "$(value pacing_max_gap_us "$work/pacing")" us 5000 "goal"
row "pacing: mean gap" "$(value pacing_mean_gap_us "$work/pacing")" us 5000 "goal"
row "pacing: mean gap, last 10" "$(value pacing_last10_mean_us "$work/pacing")" us \
  "$(value pacing_first10_mean_us "$work/pacing")" "mean gap, first 10"

echo "Waits (36 rounds, about 25 s) ..." >&2
"$bin/bench_waits" 9 >"$work/waits"
quartiles() { awk -v n="$1" '$1 == n { printf "%s (%s-%s)", $2, $3, $4 }' "$work/waits"; }
median() { awk -v n="$1" '$1 == n { print $2 }' "$work/waits"; }
row "path wait: true to next start" "$(median path_wait_to_next_start)" us 5000 "goal"
row "  median (quartiles)" "$(quartiles path_wait_to_next_start)" us "$(median inotify_wakeup_alone)" "inotify wake-up alone"
row "exit wait: true to next start" "$(median exit_wait_to_next_start)" us 5000 "goal"
row "  median (quartiles)" "$(quartiles exit_wait_to_next_start)" us "$(median pidfd_wakeup_alone)" "pidfd wake-up alone"

# Idle: voluntary context switches (all threads) and CPU time of a dock doing nothing.
threads_switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'; }
cpu_ms() { awk -v hz="$(getconf CLK_TCK)" '{ print int(($14 + $15) * 1000 / hz) }' /proc/"$1"/stat; }
rss_kb() { awk '/^VmRSS/ { print $2 }' /proc/"$1"/status; }
measure_dock() {  # label, extra dock arguments...
  local label=$1; shift
  mkdir -p "$work/home-$label"
  HOME=$work/home-$label "$bin/dock" --quiet "$@" &
  local pid=$!
  sleep "${SETTLE_SECONDS:-3}"
  local s0 c0; s0=$(threads_switches $pid); c0=$(cpu_ms $pid)
  sleep 20
  local s1 c1; s1=$(threads_switches $pid); c1=$(cpu_ms $pid)
  row "idle wake-ups over 20 s ($label)" $((s1 - s0)) "" 0 "goal"
  row "idle CPU over 20 s ($label)" $((c1 - c0)) ms 0 "goal"
  row "resident size ($label)" "$(rss_kb $pid)" kB "-" ""
  kill -TERM $pid; wait $pid || true
}
echo "Idle and memory, headless (about 25 s) ..." >&2
measure_dock headless --headless

# The same after a start-up run whose every wait has ended: met (exit, path) or timed out
# (a bus name nobody owns, a window on a headless Dock).
echo "Idle after waits, headless (about 30 s) ..." >&2
mkdir -p "$work/home-after-waits"
HOME=$work/home-after-waits "$bin/dawnrun" add startup Setup /bin/true --wait exit >/dev/null
HOME=$work/home-after-waits "$bin/dawnrun" add startup Socket /bin/true --wait path "$work" >/dev/null
HOME=$work/home-after-waits "$bin/dawnrun" add startup Tray /bin/true --wait bus org.dawnrun.Nobody --timeout 2 >/dev/null
HOME=$work/home-after-waits "$bin/dawnrun" add startup Panel /bin/true --wait window --timeout 2 >/dev/null
SETTLE_SECONDS=8 measure_dock after-waits --headless

if command -v Xvfb >/dev/null && command -v xev >/dev/null; then
  mkfifo "$work/display"
  Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
  read -r number <"$work/display"
  export DISPLAY=:$number
  echo "Idle and memory on Xvfb (about 25 s) ..." >&2
  measure_dock xvfb
  echo "Dock start on Xvfb ..." >&2
  # The strip's first frame is its MapNotify on the root window (xev reports it as it happens).
  coproc XEV { xev -root -event substructure 2>/dev/null; }
  sleep 1
  start=$(date +%s%N)
  HOME=$work/home-xvfb "$bin/dock" --quiet &
  dock=$!
  while read -r -u "${XEV[0]}" line; do [[ $line == MapNotify* ]] && break; done
  mapped=$(date +%s%N)
  kill -TERM $dock; wait $dock || true
  kill "$XEV_PID" 2>/dev/null || true
  row "dock start to first frame (Xvfb)" $(((mapped - start) / 1000)) us "-" ""
fi

printf '%-34s %12s %-4s %12s %-22s %7s\n' figure value unit reference "reference is" ratio
for r in "${rows[@]}"; do echo "$r"; done
