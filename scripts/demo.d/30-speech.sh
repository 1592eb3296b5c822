#!/usr/bin/env bash
# speech_service start-up: its usage text and exit status, then the service started on the
# test ALSA devices with mixer ducking configured, showing its configuration printout.
# Also plays a tone through the real-time test playback device (platform/alsa_test) and
# sets a test mixer control, to show what the service's audio output is tested against.
# Outputs in $KAVO_DEMO_DIR: usage.txt, service.log, asound.conf, tone.wav (as the device
# recorded it), tone-events.log, ui.log / media.log (mixer writes).
set -euo pipefail
bin=$KAVO_BUILD_DIR/bin out=$KAVO_DEMO_DIR
mkdir -p "$out/run" && chmod 700 "$out/run"
export QTTS_RUNTIME_DIR=$out/run

# Waits up to $3 seconds for text $2 in file $1.
source "$KAVO_SOURCE_DIR/scripts/demo.d/wait.bash"

alsa_env=$("$KAVO_SOURCE_DIR/platform/alsa_test/write-alsa-config" "$out/asound.conf" "$KAVO_BUILD_DIR/lib" \
  pcm kavo_out "$out/tone.wav" "$out/tone-events.log" \
  ctl kavo_ui "$out/ui.state" "$out/ui.log" "channel0_vol:2:0:255:255" \
  ctl kavo_media "$out/media.state" "$out/media.log" "main out gain:1:0:100:100")

# 1. usage: -h alone is too few arguments; both texts, status 1
status=0
"$bin/speech_service" -h >"$out/usage.txt" 2>&1 || status=$?
[ "$status" -eq 1 ] || { echo "demo: speech_service -h exited $status, not 1" >&2; exit 1; }
echo "speech_service -h: exit status $status, $(wc -l <"$out/usage.txt") lines in usage.txt"

# 2. the service on the test devices: configuration printout, then stopped
mkfifo "$out/service.in"
env "$alsa_env" "$bin/speech_service" -p "$KAVO_BUILD_DIR/share/tts" -a kavo_out \
  -o ui_card=kavo_ui,ui_ctl=channel0_vol,ui_tvol=200,media_card=kavo_media,media_ctl="main out gain" \
  <"$out/service.in" >"$out/service.log" 2>&1 &
service=$!
exec 3>"$out/service.in"
trap 'kill $service 2>/dev/null || true' EXIT
wait_for "$out/service.log" "[QLXTTS][CONF] TTS data" 10
kill "$service" 2>/dev/null || true
wait "$service" 2>/dev/null || true
exec 3>&-
trap - EXIT
echo "speech_service configuration:"
grep -F '[QLXTTS][CONF]' "$out/service.log" | sed 's/^/  /'

# 3. the paced test device: a second of a 440 Hz tone takes a second of real time and is recorded
start=$(date +%s%N)
env "$alsa_env" gst-launch-1.0 -q audiotestsrc num-buffers=47 samplesperbuffer=1024 freq=440 \
  ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! alsasink device=kavo_out >/dev/null
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
env "$alsa_env" amixer -q -D kavo_ui cset name=channel0_vol 224,224
env "$alsa_env" amixer -q -D kavo_media cset name="main out gain" 50
bytes=$(stat -c %s "$out/tone.wav")
frames=$(((bytes - 44) / 4))
echo "test playback device: $frames frames (48 kHz stereo) recorded in ${elapsed_ms} ms;" \
  "events: $(cut -d' ' -f1 "$out/tone-events.log" | sort -u | tr '\n' ' ')"
# the sink also plays out its ring buffer, so a little silence may follow the tone
[ "$frames" -ge $((47 * 1024)) ] || { echo "demo: expected at least $((47 * 1024)) frames" >&2; exit 1; }
echo "test mixers: ui.log: $(cat "$out/ui.log"); media.log: $(cat "$out/media.log")"
echo "outputs: $out/{usage.txt,service.log,tone.wav,tone-events.log,ui.log,media.log}"
