#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address + undefined-behaviour sanitizers) and runs
# each for the given number of seconds from its committed corpus. New inputs go to a scratch
# folder, so the committed corpus only changes when someone copies a finding into it.
#   fuzz/run.sh SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDAWNRUN_FUZZ=ON -DDAWNRUN_SANITIZE=address >/dev/null
cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1 || { tail -40 "$build/build.log"; exit 1; }

mkdir -p "$build/crashes"
status=0
for target in fuzz/*.cpp; do
  name=$(basename "$target" .cpp)
  scratch=$(mktemp -d)
  dict=()
  [[ -f fuzz/dict/$name.dict ]] && dict=(-dict="fuzz/dict/$name.dict")
  mkdir -p "fuzz/corpus/$name"
  asan=allocator_may_return_null=0
  # Inputs are at most a few KB, so a parser that asks for more than 64 MiB believed a length
  # the bytes could not back.
  malloc_limit=64
  if [[ $name == png_decode ]]; then
    # A PNG of a few KB can honestly describe an image of some hundred MiB (deflate packs
    # about a thousand bytes into one, and a byte of a 1-bit image holds 8 pixels); the
    # decoder refuses anything the file's size cannot back.
    malloc_limit=256
  fi
  echo "== fuzz $name for ${seconds}s"
  if ! ASAN_OPTIONS=$asan \
      "$build/bin/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=$malloc_limit -timeout=10 \
      -print_final_stats=0 -artifact_prefix="$build/crashes/$name-" "${dict[@]}" \
      "$scratch" "fuzz/corpus/$name" >"$build/fuzz_$name.log" 2>&1; then
    echo "fuzz $name FAILED; see $build/fuzz_$name.log and $build/crashes/" >&2
    tail -30 "$build/fuzz_$name.log" >&2
    status=1
  else
    grep -E '^#[0-9]+.*DONE' "$build/fuzz_$name.log" | tail -1 || true
  fi
  rm -rf "$scratch"
done
exit $status
