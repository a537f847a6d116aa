#!/bin/sh
# Becomes the init of a throwaway Debian root, as PID 1 of the PID, mount, UTS, IPC, network
# and cgroup namespaces that unshare made for it (see scopes-under-systemd.sh). Everything
# it mounts is in its own mount namespace and goes with it; the machine's root, /tmp, /run
# and cgroup hierarchies are never in its view, so the booted systemd cannot touch them.
#   container-init.sh ROOT LAYERS NOTIFY_SOCKET DEBDIR USER
# ROOT: the cached root, never written to (the boot's changes go to LAYERS, a tmpfs mounted
# here); NOTIFY_SOCKET: where systemd says READY=1 once it has booted.
set -eu
cache=$1 layers=$2 notify=$3 debs=$4 user=$5

# The root: the cached one beneath, the boot's writes in a tmpfs above. Its own filesystem,
# too, so that a remount inside it can never reach the machine's root filesystem.
mount -t tmpfs -o mode=0755 dawnrun-layers "$layers"
mkdir "$layers/upper" "$layers/work" "$layers/root"
root=$layers/root
mount -t overlay -o "lowerdir=$cache,upperdir=$layers/upper,workdir=$layers/work" \
  dawnrun-root "$root"

# What a container manager gives a systemd: a /proc whose system settings cannot be
# written, a read-only /sys with a cgroup2 of this cgroup namespace, a /dev of a few nodes,
# and /run and /tmp of its own.
mount -t proc proc "$root/proc"
for setting in sys sysrq-trigger; do
  [ -e "$root/proc/$setting" ] || continue
  mount --bind "$root/proc/$setting" "$root/proc/$setting"
  mount -o remount,bind,ro "$root/proc/$setting"
done
mount --bind /sys "$root/sys"
mount -o remount,bind,ro "$root/sys"
mount -t cgroup2 -o nosuid,nodev,noexec cgroup2 "$root/sys/fs/cgroup"
mount -t tmpfs -o mode=0755,nosuid dawnrun-dev "$root/dev"
for node in null zero full random urandom tty; do
  touch "$root/dev/$node"
  mount --bind "/dev/$node" "$root/dev/$node"
done
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
mount -t tmpfs -o mode=1777,nosuid,nodev dawnrun-shm "$root/dev/shm"
mount -t tmpfs -o mode=0755,nosuid,nodev dawnrun-run "$root/run"
mount -t tmpfs -o mode=1777,nosuid,nodev dawnrun-tmp "$root/tmp"
mkdir -p "$root/run/host"
touch "$root/run/host/notify"
mount --bind "$notify" "$root/run/host/notify"
hostname dawnrun-test

# The packages under test, a user whose manager starts at boot (lingering), and no getty on
# a console there is none of.
mkdir "$root/root/debs"
cp "$debs"/*.deb "$root/root/debs/"
chroot "$root" sh -c 'dpkg -i /root/debs/libosframework-base0.3_*.deb /root/debs/libosframework0.3_*.deb /root/debs/dawnrun_*.deb' >"$layers/dpkg.log" 2>&1 || {
  cat "$layers/dpkg.log" >&2
  exit 1
}
chroot "$root" useradd --create-home --shell /bin/sh "$user"
mkdir -p "$root/var/lib/systemd/linger"
touch "$root/var/lib/systemd/linger/$user"
ln -sf /dev/null "$root/etc/systemd/system/getty.target"
ln -sf /dev/null "$root/etc/systemd/system/console-getty.service"

cd "$root"
mkdir -p .old-root
pivot_root . .old-root
umount -l /.old-root
rmdir /.old-root
# Capabilities no container needs, and that would reach past it: loading kernel modules,
# raw device access, the machine's clock, its kernel log and rebooting.
exec env -i container=dawnrun-test NOTIFY_SOCKET=/run/host/notify \
  setpriv --bounding-set -sys_module,-sys_rawio,-sys_time,-syslog,-sys_boot,-wake_alarm \
  /lib/systemd/systemd --log-target=console --log-level=notice
