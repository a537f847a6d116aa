#!/usr/bin/env bash
# Builds the Debian packages from the committed sources, away from the work tree:
#   tools/deb/build-packages.sh OUTDIR
# The packages (and the build's logs) are left in OUTDIR; the source tree stays untouched.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-build-deb}")
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
rm -rf "$out"
mkdir -p "$out/src/dawnrun-$version"
# What git tracks, as it stands in the work tree (uncommitted edits included), so a package
# built before a commit still shows the change being tried.
git ls-files -z --cached --others --exclude-standard |
  xargs -0 cp --parents -t "$out/src/dawnrun-$version"
cd "$out/src/dawnrun-$version"
if ! dpkg-buildpackage -us -uc -b -j"$(nproc)" >"$out/build.log" 2>&1; then
  tail -40 "$out/build.log" >&2
  echo "package build failed (full log: $out/build.log)" >&2
  exit 1
fi
cd "$out"
mv src/*.deb src/*.changes src/*.buildinfo . 2>/dev/null || true
rm -rf src
ls "$out"/*.deb
