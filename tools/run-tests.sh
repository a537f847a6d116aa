#!/usr/bin/env bash
# Builds and runs the whole suite in each build flavour, stopping at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_suite() {  # name, cmake arguments...
  local dir=$1; shift
  echo "== $dir: configure and build"
  cmake -S . -B "$dir" "$@" >/dev/null
  mkdir -p "$dir"
  if ! cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1; then
    grep -E 'error|Error' -A3 "$dir/build.log" | head -80 >&2
    echo "build failed: $dir (full log: $dir/build.log)" >&2
    exit 1
  fi
  grep -i 'warning:' "$dir/build.log" | sort -u | head -20 || true
  echo "== $dir: tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DDAWNRUN_SANITIZE=address
