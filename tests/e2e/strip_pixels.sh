# shellcheck shell=bash
# The strip's look on a screenshot, as the end-to-end tests check it on every display: the
# band's greys darken downwards, the icon's transparent corner shows the band, and its inside
# holds green. Sourced, not run:
#   strip_pixels_problem PNG COLUMN   prints what is wrong, nothing when all is right;
#                                     COLUMN is one of bare band, away from the icon
strip_pixels_problem() {
  local png=$1 column=$2 r0 g0 b0 r29 g29 b29 green
  pixel() { convert "$png" -format "%[fx:int(255*u.r)] %[fx:int(255*u.g)] %[fx:int(255*u.b)]" \
    -crop "1x1+$1+$2" info:; }
  read -r r0 g0 b0 <<<"$(pixel "$column" 0)"
  read -r r29 g29 b29 <<<"$(pixel "$column" 29)"
  if ! (( r0 > r29 && g0 > g29 && b0 > b29 )); then
    echo "no gradient band: row 0 is $r0 $g0 $b0, row 29 $r29 $g29 $b29"
  elif [[ "$(pixel 4 0)" != "$r0 $g0 $b0" ]]; then
    echo "the icon's corner does not show the band"
  else
    green=$(convert "$png" -crop 24x24+4+0 txt:- |
      awk -F'[(),]+' 'NR > 1 && $4 > $3 + 40 && $4 > $5 + 40 {n++} END {print n + 0}')
    (( green > 20 )) || echo "no green icon over the band ($green green pixels)"
  fi
}
