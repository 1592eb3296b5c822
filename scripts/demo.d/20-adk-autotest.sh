#!/usr/bin/env bash
# adk_autotest: the three service-list files, then a complete automation run in a second
# cycle, on the simulated ATSC middleware's simulated clock (every pause costs no wall time
# and the run gives the same report every time). Leaves the console,
# "Test_Summary_ADK.html" and "Actual.txt" in the demo folder.
set -euo pipefail
cd "$KAVO_DEMO_DIR"
cp "$KAVO_SOURCE_DIR"/adk_autotest/configs/* .
export ATSC_SIM_CLOCK=simulated

# The test modulator the "psip" file switches, on a loopback address of its own; it ends
# with this step.
export ADK_MODULATOR_ADDRESS=127.0.75.1 ATSC_SIM_MODULATOR="$KAVO_DEMO_DIR/modulator.sock"
"$KAVO_BUILD_DIR/bin/test_modulator" --address "$ADK_MODULATOR_ADDRESS" --link "$ATSC_SIM_MODULATOR" \
  --streams "$KAVO_BUILD_DIR/share/test_modulator/streams" > modulator_log.txt 2>&1 &
modulator=$!
trap 'kill "$modulator" 2>/dev/null; wait "$modulator" 2>/dev/null || true' EXIT
source "$KAVO_SOURCE_DIR/scripts/demo.d/wait.bash"
wait_until 10 test -S "$ATSC_SIM_MODULATOR"

# Menu answers: 3/1, 3/2, 3/3 (service lists), 99 (end of cycle), 1 (another cycle),
# 10 (complete automation, ends the cycle), 0 (no more cycles).
printf '3\n1\n3\n2\n3\n3\n99\n1\n10\n0\n' | "$KAVO_BUILD_DIR/bin/adk_autotest" > adk_console.txt 2> adk_stderr.txt

grep -q '</BODY>' Test_Summary_ADK.html
echo "adk_autotest ran service_list1..3 and a complete automation on the simulated clock"
grep -o 'simulated clock at [0-9]* ms' adk_stderr.txt | tail -1 | sed 's/^/  middleware time at the end: /'
grep -o 'Configuartion File Under Test = [a-z_0-9]*' adk_console.txt | sed 's/^/  /'
grep -o 'Summary: Total Test.*' adk_console.txt
echo "test modulator: $(grep -c 'playing' modulator_log.txt) stream switches (modulator_log.txt)"
echo "console:     $KAVO_DEMO_DIR/adk_console.txt"
echo "HTML report: $KAVO_DEMO_DIR/Test_Summary_ADK.html"
