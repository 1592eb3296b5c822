#!/bin/sh
# Runs a program in a private scratch root; meant to be started as
#   unshare -m --propagation private /bin/sh private_root.sh ROOT SEED [options] -- PROGRAM ARGS...
# ROOT (an empty folder) gets a tmpfs, visible only inside this mount namespace, holding
# the host's /usr, /etc and /dev bound read-only, the content of the folder SEED, and
# PROGRAM as /opt/kavo/<name>. The program then runs there (chroot) with PATH
# /fakebin:/usr/bin:/usr/sbin and keeps this shell's process id. Options:
#   --small NAME KIB   /mnt/usb/NAME becomes a tmpfs of KIB KiB holding SEED's mnt/usb/NAME
#   --proc real|fake   real: a procfs; fake (default): a tmpfs with scsi/usb-storage/ and
#                      only this process's own entry (as /proc/self)
#   --euid N           run with effective user N (the real user stays root)
set -eu
root=$1 seed=$2
shift 2
small_name= small_kib= proc=fake euid=
while [ "$1" != "--" ]; do
  case $1 in
    --small) small_name=$2 small_kib=$3; shift 3 ;;
    --proc) proc=$2; shift 2 ;;
    --euid) euid=$2; shift 2 ;;
    *) echo "private_root.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
shift
program=$1
shift

mount -t tmpfs -o size=512m,mode=755 kavo_root "$root"
for d in usr etc dev; do
  mkdir "$root/$d"
  mount --bind "/$d" "$root/$d"
  mount -o remount,bind,ro "$root/$d"
done
for l in bin lib lib64 sbin; do ln -s "usr/$l" "$root/$l"; done
mkdir -p "$root/tmp" "$root/fake" "$root/fakebin" "$root/opt/kavo" "$root/mnt/usb" "$root/proc"
chmod 1777 "$root/tmp"
cp -a "$seed/." "$root/"
cp "$program" "$root/opt/kavo/"

if [ -n "$small_name" ]; then
  stick="$root/mnt/usb/$small_name"
  mkdir -p "$stick"
  mv "$stick" "$root/.stage"
  mkdir "$stick"
  mount -t tmpfs -o "size=${small_kib}k" kavo_stick "$stick"
  cp -a "$root/.stage/." "$stick/"
  rm -rf "$root/.stage"
fi

if [ "$proc" = real ]; then
  mount -t proc proc "$root/proc"
else
  mkdir -p "$root/proc/scsi/usb-storage" "$root/proc/$$"
  mount --bind "/proc/$$" "$root/proc/$$"
  ln -s "$$" "$root/proc/self"
fi
name=$(basename "$program")
PATH=/fakebin:/usr/bin:/usr/sbin
export PATH
if [ -n "$euid" ]; then
  exec chroot "$root" /usr/bin/setpriv --euid="$euid" "/opt/kavo/$name" "$@"
fi
exec chroot "$root" "/opt/kavo/$name" "$@"
