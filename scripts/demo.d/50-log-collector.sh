#!/usr/bin/env bash
# log_collector for about half a minute in a private root (its own mount namespace and a
# tmpfs; the host's /mnt, /userdata and /tvos are never touched), with fake logcat,
# zarniki, netinfocap, dmesg and setprop: a prepared stick A is collected, the user asks
# for a stop, collection starts again about ten seconds later, then stick A is replaced by
# stick B. Both sticks' directories are copied to $KAVO_DEMO_DIR/sticks/.
set -euo pipefail
bin=$KAVO_BUILD_DIR/bin
out=$KAVO_DEMO_DIR
runner=$KAVO_SOURCE_DIR/tools/log_collector/tests/private_root.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/logcol_demo.XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

source "$KAVO_SOURCE_DIR/scripts/demo.d/wait.bash"
said() { grep -q -- "$1" "$out/log_collector.out"; }
said_twice() { [ "$(grep -c -- "$1" "$out/log_collector.out")" -ge 2 ]; }
# has_log_file DIR [PREFIX]: DIR holds a logcat file (kavolog_PREFIX...<digit>.txt).
has_log_file() { ls "$1" 2>/dev/null | grep -q "^kavolog_${2:-}.*[0-9]\.txt\$"; }

seed=$work/seed
mkdir -p "$work/root" "$seed/tvos/bin" "$seed/midbase/base" "$seed/fakebin" "$seed/userdata" \
         "$seed/mnt/usb/STICK_A" "$seed/mnt/usb_next/STICK_B" "$seed/mnt/usb_old"
for f in tvos/bin/logcat tvos/bin/zarniki midbase/base/netinfocap fakebin/dmesg fakebin/setprop; do
  cp "$bin/log_fake_tool" "$seed/$f"
done
printf '\x4d\x37\x0a\x02' > "$seed/userdata/runingtime.bin"   # 34223949 s of running time
printf -- '-s *:I\n' > "$seed/mnt/usb/STICK_A/kavolog.txt"
printf -- '-t demo_module\n' > "$seed/mnt/usb_next/STICK_B/kavolog.txt"

echo "demo: log_collector -u -l -G in a private root (3 s passes)"
unshare -m --propagation private /bin/sh "$runner" "$work/root" "$seed" -- \
  "$bin/log_collector" -u -l -G > "$out/log_collector.out" 2>&1 &
pid=$!
wait_until 20 said "{LOGOUT:01213}"
r=/proc/$pid/root
echo "demo: collecting on STICK_A; asking for a stop"
sleep 4
: > "$r/mnt/usb/STICK_A/kavolog/stop"
wait_until 10 said "{LOGOUT:01087}"
wait_until 20 said_twice "{LOGOUT:01456}"
wait_until 10 has_log_file "$r/mnt/usb/STICK_A/kavolog/" 0002_
echo "demo: collection restarted on STICK_A; replacing it by STICK_B"
# One mount inside the program's namespace swaps what /mnt/usb shows, so no pass sees the
# stick half changed; the old content stays reachable under /mnt/usb_old.
nsenter -t "$pid" -m /bin/sh -c 'mount --bind "$1/mnt/usb" "$1/mnt/usb_old" &&
                                 mount --bind "$1/mnt/usb_next" "$1/mnt/usb"' sh "$work/root"
wait_until 10 said "{LOGOUT:01371}"
wait_until 10 has_log_file "$r/mnt/usb/STICK_B/kavolog/"
sleep 3

mkdir -p "$out/sticks"
cp -r "$r/mnt/usb_old/STICK_A" "$r/mnt/usb/STICK_B" "$out/sticks/"
cp "$r/fake/calls.log" "$out/calls.log"
kill -KILL "$pid"; wait "$pid" 2>/dev/null || true; pid=

echo "demo: what the fakes were called with: $out/calls.log"
echo "demo: console messages: $out/log_collector.out"
for s in STICK_A STICK_B; do
  echo "demo: $s/kavolog/ now holds:"; ls -1 "$out/sticks/$s/kavolog" | sed 's/^/    /'
done
test -e "$out/sticks/STICK_A/kavolog/kavolog_0001_"*"_kmsg.txt"
test -n "$(ls "$out/sticks/STICK_A/kavolog/" | grep '^kavolog_0002_.*[0-9]\.txt$')"
test -n "$(ls "$out/sticks/STICK_B/kavolog/" | grep '^kavolog_0001_.*[0-9]\.txt$')"
echo "demo: ok (stop acknowledged, new index after the stop, stick change to STICK_B)"
