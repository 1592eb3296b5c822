#!/usr/bin/env bash
# Binder runtime: the servicemanager daemon, a service published by another process, and
# round trips to it through the service manager.
set -euo pipefail
bin=$KAVO_BUILD_DIR/bin
export KAVO_BINDER_DIR=$KAVO_DEMO_DIR/run
rm -rf "$KAVO_BINDER_DIR"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

source "$KAVO_SOURCE_DIR/scripts/demo.d/wait.bash"

echo "servicemanager on $KAVO_BINDER_DIR"
"$bin/servicemanager" >"$KAVO_DEMO_DIR/servicemanager.log" 2>&1 & pids+=($!)
wait_for "$KAVO_DEMO_DIR/servicemanager.log" ready

"$bin/binder_test_peer" demo.echo >"$KAVO_DEMO_DIR/peer.log" 2>&1 & pids+=($!)
wait_for "$KAVO_DEMO_DIR/peer.log" ready

"$bin/binder_service" list | tee "$KAVO_DEMO_DIR/services.txt"
"$bin/binder_service" check demo.echo | tee -a "$KAVO_DEMO_DIR/services.txt"
"$bin/binder_service" ping demo.echo 2000 | tee "$KAVO_DEMO_DIR/ping.txt"

# The service's process ends: the registry forgets it.
kill "${pids[1]}"; wait "${pids[1]}" 2>/dev/null || true
wait_for "$KAVO_DEMO_DIR/servicemanager.log" "demo.echo died"
if "$bin/binder_service" check demo.echo >>"$KAVO_DEMO_DIR/services.txt"; then
  echo "demo.echo still listed after its process ended" >&2; exit 1
fi
echo "after the peer ended: $(tail -1 "$KAVO_DEMO_DIR/services.txt")"
echo "outputs: services.txt ping.txt servicemanager.log peer.log in $KAVO_DEMO_DIR"
