#!/usr/bin/env bash
# Builds and runs the whole suite in each build flavour, stopping at the first failure:
# the normal build, address + undefined-behaviour sanitizers, the thread sanitizer, a short
# run of every fuzz target, and the Debian packages built, installed and removed again, then
# installed into a booted throwaway Debian root (tests/system).
# DAWNRUN_TEST_FLAVOURS picks a subset, e.g. "normal asan".
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}  # make test JOBS=N, or the environment, sets it

# As root, some tests run the built programs as nobody (sway refuses to run as root; a limit
# on threads binds only other users), who must be able to pass through the checkout even
# when it lies in a private folder as `mktemp -d` makes it. Passing through is all: the
# folder's listing stays private.
if [[ $(id -u) -eq 0 && -O . ]]; then
  chmod o+x .
fi
flavours=${DAWNRUN_TEST_FLAVOURS:-normal asan tsan fuzz deb}

run_suite() {  # build folder, cmake arguments...
  local dir=$1; shift
  echo "== $dir: configure and build"
  cmake -S . -B "$dir" "$@" >/dev/null
  if ! cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1; then
    grep -E 'error|Error' -A3 "$dir/build.log" | head -80 >&2
    echo "build failed: $dir (full log: $dir/build.log)" >&2
    exit 1
  fi
  grep -i 'warning:' "$dir/build.log" | sort -u | head -20 || true
  echo "== $dir: tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600) | tee "$dir/ctest.log"
  # ctest counts a skipped test among the passed ones; the summary keeps them apart.
  local total skipped_here
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$dir/ctest.log" | tail -1)
  skipped_here=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)$' "$dir/ctest.log" || true)
  passed=$((passed + ${total:-0} - skipped_here))
  skipped=$((skipped + skipped_here))
}

passed=0
skipped=0

for flavour in $flavours; do
  case $flavour in
    normal) run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;
    asan)
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_suite build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAWNRUN_SANITIZE=address ;;
    tsan)
      TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAWNRUN_SANITIZE=thread ;;
    fuzz) fuzz/run.sh 30 ;;
    deb)
      if [[ $(id -u) -eq 0 ]]; then
        make --no-print-directory deb-test && passed=$((passed + 1))
        # The installed packages under a booted systemd, in a Debian root of their own that
        # is made once per build tree (in build/).
        tests/system/scopes-under-systemd.sh build-deb build/debian-root && passed=$((passed + 1))
      else
        # Built and checked as anyone; installed and removed again only by root.
        make --no-print-directory deb && passed=$((passed + 1))
        echo "deb: skipped the install test (installing packages needs root)"
        echo "deb: skipped the scopes under a booted systemd (booting one needs root)"
        skipped=$((skipped + 2))
      fi ;;
    *) echo "unknown test flavour: $flavour" >&2; exit 2 ;;
  esac
done

# Reached only when every flavour passed (set -e and pipefail stop at the first failure).
echo "suite: $passed passed, 0 failed, $skipped skipped"
