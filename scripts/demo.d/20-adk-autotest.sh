#!/usr/bin/env bash
# adk_autotest: the three service-list files, then a complete automation run in a second
# cycle, on the simulated ATSC middleware's simulated clock (every pause costs no wall time
# and the run gives the same report every time). Leaves the console,
# "Test_Summary_ADK.html" and "Actual.txt" in the demo folder.
set -euo pipefail
cd "$KAVO_DEMO_DIR"
cp "$KAVO_SOURCE_DIR"/adk_autotest/configs/* .
export ATSC_SIM_CLOCK=simulated

# Menu answers: 3/1, 3/2, 3/3 (service lists), 99 (end of cycle), 1 (another cycle),
# 10 (complete automation, ends the cycle), 0 (no more cycles).
printf '3\n1\n3\n2\n3\n3\n99\n1\n10\n0\n' | "$KAVO_BUILD_DIR/bin/adk_autotest" > adk_console.txt 2> adk_stderr.txt

grep -q '</BODY>' Test_Summary_ADK.html
echo "adk_autotest ran service_list1..3 and a complete automation on the simulated clock"
grep -o 'simulated clock at [0-9]* ms' adk_stderr.txt | tail -1 | sed 's/^/  middleware time at the end: /'
grep -o 'Configuartion File Under Test = [a-z_0-9]*' adk_console.txt | sed 's/^/  /'
grep -o 'Summary: Total Test.*' adk_console.txt
echo "console:     $KAVO_DEMO_DIR/adk_console.txt"
echo "HTML report: $KAVO_DEMO_DIR/Test_Summary_ADK.html"
