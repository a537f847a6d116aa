#!/usr/bin/env bash
# The Dock on a real X server whose resources ask for twice the size (Xft.dpi: 192, loaded
# with xrdb as desktops do): a strip 60 pixels high with the 48 px icon, a quick-launch menu
# twice as large whose rows are chosen where they are drawn, a name too long for the screen
# cut to a menu no wider than it, painted rather than black, and the quick-launch editor
# twice as large, whose list's parameter column opens narrow and is widened by its edge.
#   dock_hidpi_on_x11.sh DOCK DAWNRUN PLUGIN
set -euo pipefail
dock=$1 dawnrun=$2 plugin=$3
for tool in Xvfb xrdb xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing; skipped"; exit 77; }
done
unset GDK_SCALE QT_SCALE_FACTOR

work=$(mktemp -d)
xvfb_pid='' dock_pid=''
cleanup() {
  if [[ -n $dock_pid ]]; then kill "$dock_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "e2e: $*" >&2
  [[ -f $work/dock.err ]] && sed 's/^/e2e: dock stderr: /' "$work/dock.err" >&2
  exit 1
}

# -noreset: the server would otherwise forget the resources when xrdb disconnects.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 -nolisten tcp 3>"$work/displayfd" \
  2>"$work/xvfb.err" &
xvfb_pid=$!
read -r -t 30 number <"$work/displayfd" || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
export DISPLAY=:$number
echo "Xft.dpi: 192" | xrdb -nocpp -merge

export HOME=$work/home
mkdir -p "$HOME"
mkfifo "$work/quick"
"$dawnrun" add quick Editor /bin/sh "-c 'echo editor > $work/quick'" >/dev/null
"$dawnrun" add quick Terminal /bin/sh "-c 'echo terminal > $work/quick'" >/dev/null
long=$(printf 'W%.0s' $(seq 2750))
"$dawnrun" add quick "$long" /bin/true >/dev/null

mkfifo "$work/dock.out"
"$dock" --plugin "$plugin" >"$work/dock.out" 2>"$work/dock.err" &
dock_pid=$!
exec 4<"$work/dock.out"
up=
while read -r -t 30 line <&4; do
  [[ $line == "dock: display: X11"* ]] && { up=1; break; }
done
[[ -n $up ]] || fail "the dock did not come up on X11"

geometry() {  # xwininfo arguments
  xwininfo "$@" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
read -r sx sy sw sh <<<"$(geometry -name Dock)"
[[ "$sx $sy $sw $sh" == "0 0 1600 60" ]] || fail "the strip is at $sx $sy ${sw}x$sh, not 1600x60 on top"

# The icon: 48 pixels a side at (8, 0), green inside, the band in its corner.
import -window root "$work/screen.png"
green=$(convert "$work/screen.png" -crop 48x48+8+0 txt:- |
  awk -F'[(),]+' 'NR > 1 && $4 > $3 + 40 && $4 > $5 + 40 {n++} END {print n + 0}')
(( green > 4 * 20 )) || fail "no 48 px green icon over the band ($green green pixels)"
outside=$(convert "$work/screen.png" -crop 8x48+56+0 txt:- |
  awk -F'[(),]+' 'NR > 1 && $4 > $3 + 40 && $4 > $5 + 40 {n++} END {print n + 0}')
(( outside == 0 )) || fail "the icon reaches past 48 pixels ($outside green pixels beyond)"

# Left click: the quick-launch menu, each row twice as high; the second row is Terminal.
xdotool mousemove 32 24 click 1
id=$(xdotool search --sync --onlyvisible --classname '^menu$' | head -1)
read -r mx my mw mh <<<"$(geometry -id "$id")"
(( mw == 1600 )) || fail "the menu with the long name is ${mw} wide, not the screen's 1600"
(( mh >= 3 * 40 )) || fail "the menu is ${mh} high: its rows are not twice as high"
import -window root "$work/menu.png"
read -r r g b <<<"$(convert "$work/menu.png" -format \
  "%[fx:int(255*u.r)] %[fx:int(255*u.g)] %[fx:int(255*u.b)]" -crop "1x1+$((mx + mw - 8))+$((my + mh - 8))" info:)"
(( r + g + b > 3 * 100 )) || fail "the menu's far corner is drawn $r $g $b, not its light background"
row=$(( (mh - 4) / 3 ))
xdotool mousemove $((mx + 60)) $((my + 2 + row + row / 2)) click 1
read -r -t 30 line <"$work/quick" || fail "clicking a quick-launch item started nothing"
[[ $line == terminal ]] || fail "the item clicked started \"$line\", not Terminal"

# Right click: the main menu; its second row from the bottom opens the quick-launch editor,
# a 501 x 301 window, so 1002 x 602 display pixels.
xdotool mousemove 32 24 click 3
id=$(xdotool search --sync --onlyvisible --classname '^menu$' | head -1)
read -r mx my mw mh <<<"$(geometry -id "$id")"
xdotool mousemove $((mx + 60)) $((my + mh - 2 - row - row / 2)) click 1
editor=$(xdotool search --sync --onlyvisible --classname '^quicklaunch_settings$' | head -1)
read -r ex ey ew eh <<<"$(geometry -id "$editor")"
[[ "$ew $eh" == "1002 602" ]] || fail "the editor is ${ew}x$eh, not twice its 501x301"
# Out of the way of the file requester that follows, which opens mid-screen.
ex=598 ey=340
xdotool windowmove --sync "$editor" $ex $ey

# The parameter column opens 10 pixels wide, its right edge 365 pixels into the editor (the
# list's left 5, then columns of 100, 250 and 10); dragging that edge 100 pixels on shows
# the parameters ("-c 'echo...") where there was no column before.
header_y=$((ey + 2 * 17)) edge_x=$((ex + 2 * 365))
xdotool mousemove $edge_x $header_y mousedown 1 mousemove $((edge_x + 100)) $header_y \
  mousemove $((edge_x + 200)) $header_y mouseup 1
# The editor's thread draws the drag before it opens the requester, and both reach the
# server over one connection: once the requester shows, the widened column is on the screen.
xdotool mousemove $((ex + 2 * 390)) $((ey + 2 * 260)) click 1
xdotool search --sync --onlyvisible --classname '^file_requester$' >/dev/null
import -window root "$work/editor.png"
ink=$(convert "$work/editor.png" -crop "$((2 * 60))x$((2 * 15))+$((edge_x + 4))+$((ey + 2 * 30))" \
  txt:- | awk -F'[(),]+' 'NR > 1 && $3 + $4 + $5 < 3 * 128 {n++} END {print n + 0}')
(( ink > 20 )) || fail "the widened parameter column shows no text ($ink dark pixels)"
echo "e2e: ok"
