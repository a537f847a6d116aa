#!/usr/bin/env bash
# Makes sure the Debian packages the build, the tests or the Dock need are installed.
# As root it installs what is missing with apt-get; as anyone else it names the missing
# packages and the command that installs them, and fails.
#   tools/install-deps.sh build|test|bench|deb|run
set -euo pipefail

build=(cmake make g++ pkg-config gettext libpng-dev libcairo2-dev libpango1.0-dev libxcb1-dev
       libxcb-xkb-dev libxcb-randr0-dev libxcb-xinerama0-dev libxkbcommon-dev libxkbcommon-x11-dev
       libsystemd-dev fonts-dejavu-core libwayland-dev libwayland-bin wayland-protocols
       libglib2.0-dev librsvg2-dev libxcb-res0-dev plasma-wayland-protocols)
test=(googletest libgtest-dev libgmock-dev xvfb xdotool x11-utils x11-xserver-utils imagemagick clang
      shellcheck mandoc libclang-rt-14-dev desktop-file-utils util-linux openbox fluxbox xfwm4 xfconf
      dbus-daemon xterm xserver-xephyr sway grim foot jq iproute2 tint2 lxpanel waybar)
bench=(libbenchmark-dev libxcb-damage0-dev libxcb-xtest0-dev)
test+=(xsettingsd libxcb-damage0-dev) # colour tests: a dark XSETTINGS theme, strip repaints
deb=(dpkg-dev debhelper lintian dex xvfb openbox xdotool x11-utils imagemagick)
# The packages under a booted systemd: a Debian root of their own, namespaces to boot it in,
# its notification socket read, its processes found.
deb+=(mmdebstrap util-linux socat procps)
# kwin-wayland: window waits on KDE's window list, in a headless KWin.
test+=(kwin-wayland)
# The autostart test starts the installed entry as a session starts its autostart folder.
test+=(dex)
# xlogo: a program whose window names no pid, for the window waits.
test+=(x11-apps)
# Small packages whose autostart entries the import-autostart test holds against systemd's
# own autostart generator (in systemd).
test+=(systemd at-spi2-core xdg-user-dirs xdg-user-dirs-gtk policykit-1-gnome lxpolkit)

want=("${build[@]}")
case "${1:-build}" in
  test) want+=("${test[@]}" "${deb[@]}") ;;
  bench) want+=("${bench[@]}") ;;
  deb) want+=("${deb[@]}") ;;
  run) ;;
esac

missing=()
for pkg in "${want[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
