#!/usr/bin/env bash
# Ginga service end to end: servicemanager, ginga_service and a scripted ginga_client
# session through a full life cycle, a service restart and the replay of the client's state.
set -euo pipefail
bin=$KAVO_BUILD_DIR/bin
out=$KAVO_DEMO_DIR
export KAVO_BINDER_DIR=$out/run
export KAVO_GINGA_ENGINE_CTL=$out/run/engine.ctl
export KAVO_GINGA_ENGINE_TRACE=$out/engine-calls.txt
export KAVO_GINGA_APPS=$KAVO_SOURCE_DIR/platform/ginga_engine/data/apps.txt
export KAVO_LOG_LEVEL_FILE=$out/log.ini
mkdir -p "$KAVO_BINDER_DIR"
echo "default = 7" > "$KAVO_LOG_LEVEL_FILE"   # errors, warnings and debug lines

pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$out/run"; }
trap cleanup EXIT

source "$KAVO_SOURCE_DIR/scripts/demo.d/wait.bash"

"$bin/servicemanager" > "$out/servicemanager.log" 2>&1 & pids+=($!)
wait_for "$out/servicemanager.log" "ready"
"$bin/ginga_service" > "$out/ginga_service-1.log" 2>&1 & svc=$!; pids+=($svc)
wait_for "$out/servicemanager.log" "added GingaServer"

# The client reads its commands from a FIFO so the script can act between them.
mkfifo "$out/run/client.in"
"$bin/ginga_client" < "$out/run/client.in" > "$out/ginga_client.log" 2>&1 & pids+=($!)
exec 3> "$out/run/client.in"
send() { echo "$1" >&3; wait_for "$out/ginga_client.log" "$2"; }
wait_for "$out/ginga_client.log" "ginga_client ready"
send "hello demo" "hello done"
send "connect" "connect done"
send "load" "load -> "
send "country 1" "country -> "
send "addprop user.language pt-BR" "addprop -> "
send "addprop user.zip 01310-100" "addprop -> "
send "init" "init -> "
send "active" "active -> "
send "net 1" "net -> "
wait_for "$out/ginga_client.log" "NOTIFY app_list cond=1"
send "apps" "apps -> "
send "start 0x0001.0002" "start -> "
send "getprop user.language" "getprop -> "
send "version" "version -> "
echo "engine: $("$bin/ginga_engine_ctl" "$KAVO_GINGA_ENGINE_CTL" audio 14)" >> "$out/engine-control.txt"
send "stop 0x0001.0002" "stop -> "

kill -9 "$svc"; wait "$svc" 2>/dev/null || true
wait_for "$out/ginga_client.log" "EVENT service died"
"$bin/ginga_service" > "$out/ginga_service-2.log" 2>&1 & pids+=($!)
added_twice() { [ "$(grep -c 'added GingaServer' "$out/servicemanager.log")" -ge 2 ]; }
wait_until 10 added_twice
send "reboot" "reboot done"
wait_for "$out/ginga_service-2.log" "SEND_NETWORK_EVENT Excute Completed"
send "state" "state -> "
echo "engine: $("$bin/ginga_engine_ctl" "$KAVO_GINGA_ENGINE_CTL" status)" >> "$out/engine-control.txt"
send "quit" "ginga_client bye"
exec 3>&-

echo "ginga_service demo:"
echo "  client transcript        $out/ginga_client.log"
echo "  service before restart   $out/ginga_service-1.log"
echo "  service after restart    $out/ginga_service-2.log "
echo "    transactions served after the restart: $(grep 'BnGingaServer # ' "$out/ginga_service-2.log" | grep -v Completed | sed -n 's/.*# *\([A-Z_]*\) Excute.*/\1/p' | tr '\n' ' ')"
echo "  engine calls             $out/engine-calls.txt"
