#!/bin/sh
# Fails when a text of the sources has no entry in one of the catalogues.
#   po/check-catalogues.sh XGETTEXT MSGCMP
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh po/make-pot.sh "$1" "$work/dawnrun.pot"
for lang in $(grep -v '^#' po/LINGUAS); do
  "$2" po/"$lang".po "$work/dawnrun.pot" || {
    echo "po/$lang.po lacks the texts above; run: cmake --build build --target pot, then msgmerge" >&2
    exit 1
  }
done
echo "catalogues complete: $(grep -v '^#' po/LINGUAS | tr '\n' ' ')"
