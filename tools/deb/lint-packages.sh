#!/usr/bin/env bash
# Fails when lintian reports an error or a warning on the built packages.
#   tools/deb/lint-packages.sh DEBDIR
set -euo pipefail
debs=$(realpath "${1:-build-deb}")
report=$(lintian --tag-display-limit 0 "$debs"/*.changes 2>&1 | grep -v 'running with root privileges' || true)
if grep -q '^[EW]:' <<<"$report"; then
  grep '^[EW]:' <<<"$report" >&2
  echo "lintian: errors or warnings on the packages in $debs" >&2
  exit 1
fi
echo "lintian: no errors and no warnings"
