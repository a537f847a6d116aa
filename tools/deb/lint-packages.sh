#!/usr/bin/env bash
# Fails when lintian reports an error or a warning on the built packages, or when the
# package's AppStream metadata or desktop entries do not pass their own validators.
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

# The files as the package installs them.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$(ls "$debs"/dawnrun_*.deb)" "$tree"
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml
desktop-file-validate "$tree"/usr/share/applications/*.desktop "$tree"/etc/xdg/autostart/*.desktop
echo "appstream and desktop entries: valid"
