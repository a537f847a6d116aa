#!/bin/sh
# Writes the template of the "dawnrun" text domain from the sources to $2 (po/dawnrun.pot).
#   po/make-pot.sh XGETTEXT [OUTPUT]
set -eu
xgettext=$1
out=${2:-po/dawnrun.pot}
find cli desktop dock dockview editor editors framework launch plugin -name '*.cpp' -o -name '*.h' |
  LC_ALL=C sort |
  "$xgettext" --files-from=- --language=C++ --from-code=UTF-8 --keyword=Tr \
    --keyword=TrPlural:1,2 --keyword=TrFormat --keyword=TrPluralFormat:1,2 \
    --keyword=OS_TEXT --add-comments=TRANSLATORS: \
    --package-name=dawnrun --msgid-bugs-address=dawnrun@example.org --sort-by-file \
    --output="$out"
# Name= and Comment= of the desktop entries, which the build translates with msgfmt --desktop.
"$xgettext" --join-existing --language=Desktop --from-code=UTF-8 --sort-by-file \
  --package-name=dawnrun --msgid-bugs-address=dawnrun@example.org \
  --output="$out" data/*.desktop.in
