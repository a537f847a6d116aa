#!/usr/bin/env bash
# The Dock on a private headless sway whose output is scaled. At 2 the strip and its main
# menu carry the detail of twice the pixels (no longer every 2 x 2 block alike), the Dock
# tells the output's logical size, and the menu opens under the icon where the pointer is.
# At 1.5 it tells the logical 853x533, and the icon and the menu's first rows are the very
# pixels the window system draws at 1.5 (what a headless display at 1.5 shows of them).
#   dock_scaled_on_wayland.sh DOCK PLUGIN WAYLAND_INPUT HEADLESS_DOCK_SHOT
#
# sway refuses to run as root: as root, sway and every client of it run as nobody.
# Nothing here sleeps: each step waits for its own event (the Dock's output line, screen
# damage seen by wayland-input).
set -euo pipefail
dock=$1 plugin=$2 input=$3 shot=$4
# shellcheck source=sway_session.sh
source "$(dirname "$0")/sway_session.sh"
sway_require sway swaymsg grim convert compare

sway_test_begin dock_pid
# The screenshots, for whoever looks at them (sharpness is best judged by eye, zoomed).
keep_screenshots() {
  if [[ -n ${DAWNRUN_E2E_ARTIFACTS:-} ]]; then
    cp "$work"/home/*.png "$DAWNRUN_E2E_ARTIFACTS/" 2>/dev/null || true
  fi
}
fail() {
  echo "e2e: $*" >&2
  keep_screenshots
  sway_show_logs "$work"
  exit 1
}

sway_session_start "$work" 'seat seat0 xcursor_theme default 24' || fail "sway did not start"
sway_require_readable "$dock" "$plugin" "$input"
client() { sway_client "$@"; }

sway_input_start "$input"

# Starts the Dock on the output at SCALE and checks the screen size it tells.
mkfifo "$work/dock.out"
exec 4<>"$work/dock.out"
start_dock_at() {  # SCALE LOGICAL-SIZE
  client swaymsg output HEADLESS-1 scale "$1" >/dev/null || fail "sway took no scale $1"
  "${sway_run[@]}" "$dock" --plugin "$plugin" >"$work/dock.out" 2>"$work/dock.err" &
  dock_pid=$!
  local said=''
  while read -r -t 30 line <&4; do
    [[ $line == "dock: display: Wayland"* ]] && { said=$line; break; }
  done
  [[ -n $said ]] || fail "the dock did not come up at scale $1"
  [[ $said == *" $2" ]] || fail "at scale $1 the dock said \"$said\", not the logical $2"
}
stop_dock() {
  kill "$dock_pid"
  wait "$dock_pid" 2>/dev/null || true
  dock_pid=
}
# Opens the main menu with a secondary click on the icon (at 16,12 of an ordinary screen)
# and waits until it is drawn under the strip, then takes the screen into PNG with the
# pointer in the far corner, where its cursor hides nothing.
scaled() {  # SCALE NUMBER...: each number of an ordinary screen at SCALE, whole
  local scale=$1; shift
  awk -v s="$scale" 'BEGIN { for (i = 1; i < ARGC; i++) printf "%d ", ARGV[i] * s }' "$@"
}
open_menu_at() {  # SCALE PNG
  local icon_x icon_y x y w h
  read -r icon_x icon_y x y w h <<<"$(scaled "$1" 16 12 30 34 40 16)"
  do_input "move $icon_x $icon_y" "arm" "click right" "wait-damage $x $y $w $h" "move 1279 799"
  client grim "$2"
}
# The menu's first picture on the screen need not be its last: a pop-up learns its output's
# scale only once it is on it, and is drawn again then. Takes the screen into PNG again after
# each change of the screen until CHECK (a function of the PNG that says what it saw in
# `seen`) holds; fails once the screen stays as it is for wayland-input's damage timeout.
settle_until() {  # CHECK PNG WHAT
  local reply
  until "$1" "$2"; do
    echo "arm" >&7
    read -r -t 30 reply <&6 || fail "wayland-input did not answer arm"
    [[ $reply == ok ]] || fail "wayland-input: arm: $reply"
    client grim "$2"
    "$1" "$2" && return 0
    echo "wait-damage 0 0 1280 800" >&7
    read -r -t 30 reply <&6 || fail "wayland-input did not answer wait-damage"
    [[ $reply == ok ]] || fail "$3 ($seen)"
  done
}
# How many pixels of the rectangle differ from the top-left pixel of their 2 x 2 block: none
# in a picture drawn at scale 1 and doubled.
detail_of_two() {  # PNG GEOMETRY (at even offsets)
  convert "$1" -crop "$2" +repage "$work/area.png"
  convert "$work/area.png" -sample 50% -sample 200% "$work/doubled.png"
  compare -metric AE "$work/area.png" "$work/doubled.png" null: 2>&1 || true
}
# How many pixels of the rectangle differ, by more than a rounding's worth, between two PNGs.
pixels_apart() {  # PNG PNG GEOMETRY
  convert "$1" -crop "$3" +repage "$work/a.png"
  convert "$2" -crop "$3" +repage "$work/b.png"
  compare -metric AE -fuzz 3% "$work/a.png" "$work/b.png" null: 2>&1 || true
}

# Scale 2: the output's 1280x800 pixels are 640x400 of the desktop.
start_dock_at 2 640x400
open_menu_at 2 "$work/home/scale2.png"
# The strip, and the menu's rows clear of its frame.
sharp_at_two() {  # PNG
  strip=$(detail_of_two "$1" 1280x60+0+0)
  menu=$(detail_of_two "$1" 300x200+24+64)
  seen="strip: $strip, menu: $menu pixels of detail"
  (( strip > 100 && menu > 1000 ))
}
settle_until sharp_at_two "$work/home/scale2.png" \
  "at scale 2 the strip or the menu is drawn at 1 and doubled"
stop_dock

# Scale 1.5: sway tells clients 2 (wl_output.scale is whole) and the logical 853x533; the
# window system draws at 1.5 and the compositor shows it pixel for pixel.
start_dock_at 1.5 853x533
open_menu_at 1.5 "$work/home/scale15.png"
HOME=$work/home "$shot" "$plugin" 1.5 1280x800 "$work/home/headless15.png" ||
  fail "no headless picture at 1.5"
# The icon on the strip, and the menu's first two rows (lower rows may be a fraction of a
# pixel off, as the compositor rounds the menu's height at 1.5).
drawn_at_one_and_a_half() {  # PNG
  icon=$(pixels_apart "$1" "$work/home/headless15.png" 60x45+0+0)
  rows=$(pixels_apart "$1" "$work/home/headless15.png" 170x55+12+48)
  seen="$icon of 2700, $rows of 9350 pixels differ"
  (( icon <= 20 && rows <= 90 ))
}
settle_until drawn_at_one_and_a_half "$work/home/scale15.png" \
  "at scale 1.5 the icon or the menu's text is not drawn at 1.5"
stop_dock
keep_screenshots
echo "e2e: sharp at 2 ($strip, $menu pixels of detail) and at 1.5 ($icon, $rows pixels apart)"
