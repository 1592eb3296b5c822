#!/usr/bin/env bash
# The voice kit of speech_service (platform/vtapi) on the ready TTS data folder of the build:
# one sentence at the service's three speeds ("paul"/"m16") and one in Portuguese ("ana"),
# each written as a 16 kHz mono WAV, then the kit's answer to a data folder without a path
# file. Outputs in $KAVO_DEMO_DIR: slow.wav, normal.wav, fast.wav, portuguese.wav, missing.txt.
set -euo pipefail
say=$KAVO_BUILD_DIR/bin/vtapi_say data=$KAVO_BUILD_DIR/share/tts out=$KAVO_DEMO_DIR
text="Good evening, the news starts in five minutes, right after the weather."

# speed value and comma pause as speech_service sets them for slow, normal and fast
"$say" -p "$data" -s 119 -c 480 -o "$out/slow.wav" "$text"
"$say" -p "$data" -s 170 -c 480 -o "$out/normal.wav" "$text"
"$say" -p "$data" -s 200 -c 600 -o "$out/fast.wav" "$text"
"$say" -p "$data" -v ana/f16 -o "$out/portuguese.wav" "Boa noite, o jornal começa em cinco minutos."

size() { stat -c %s "$1"; }
[ "$(size "$out/slow.wav")" -gt "$(size "$out/normal.wav")" ] &&
  [ "$(size "$out/normal.wav")" -gt "$(size "$out/fast.wav")" ] ||
  { echo "demo: slow, normal and fast speech are not in decreasing length" >&2; exit 1; }

status=0
"$say" -p "$out/no-such-data" -o "$out/missing.wav" "$text" >"$out/missing.txt" 2>&1 || status=$?
[ "$status" -eq 1 ] || { echo "demo: a missing path file gave status $status, not 1" >&2; exit 1; }
echo "missing path file: $(tr '\n' ' ' <"$out/missing.txt")"
echo "outputs: $out/{slow,normal,fast,portuguese}.wav (16 kHz mono), $out/missing.txt"
