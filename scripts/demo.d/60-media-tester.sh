#!/usr/bin/env bash
# media_tester plays a generated clip (VP8 video, a 440 Hz "eng" and an 880 Hz "por" Vorbis
# track) through the platform demuxer, driven by a scripted command sequence: play, jump,
# x2, x4, x1, audio track switch, quit. Its audio goes to the paced ALSA test device, which
# keeps what it received as a WAV file; the console transcript is kept beside it.
set -euo pipefail
: "${KAVO_BUILD_DIR:?}" "${KAVO_SOURCE_DIR:?}" "${KAVO_DEMO_DIR:?}"
source "$KAVO_SOURCE_DIR/scripts/demo.d/wait.bash"
out=$KAVO_DEMO_DIR
bin=$KAVO_BUILD_DIR/bin/media_tester
transcript=$out/transcript.txt
wav=$out/received-audio.wav

echo "--- making a 60 s test clip with gst-launch-1.0"
gst-launch-1.0 -q \
  videotestsrc num-buffers=600 ! video/x-raw,width=320,height=240,framerate=10/1 \
    ! vp8enc deadline=1 keyframe-max-dist=10 ! queue ! mux. \
  audiotestsrc num-buffers=1292 freq=440 ! audio/x-raw,rate=22050,channels=1 ! vorbisenc \
    ! taginject tags=language-code=eng ! queue ! mux. \
  audiotestsrc num-buffers=1292 freq=880 ! audio/x-raw,rate=22050,channels=1 ! vorbisenc \
    ! taginject tags=language-code=por ! queue ! mux. \
  matroskamux name=mux ! filesink location="$out/clip.mkv"

# ALSA's default device is the paced test device, in a configuration only this run reads.
alsa_env=$("$KAVO_SOURCE_DIR/platform/alsa_test/write-alsa-config" "$out/asound.conf" "$KAVO_BUILD_DIR/lib" \
  pcm kavo_out "$wav" "$out/device-events.log")
echo 'pcm.!default "kavo_out"' >> "$out/asound.conf"

mkfifo "$out/stdin"
# Each seek of the simulated platform demuxer takes 300 ms, as on the device, so the
# emulated x4 steps at a pace one can follow in the transcript.
env "$alsa_env" GST_REGISTRY="$out/gst-registry.bin" \
  KAVO_AVDEMUX_SEEK_DELAY_MS=300 "$bin" < "$out/stdin" > "$transcript" 2>&1 &
player=$!
exec 3> "$out/stdin"
trap 'exec 3>&-; kill $player 2>/dev/null || true' EXIT

# Sends one command line, then waits (at most $2 s) until the transcript shows $3.
step() {
  local line=$1 timeout=$2 expect=$3 from
  from=$(wc -c < "$transcript")
  echo ">>> $line"
  printf '%s\n' "$line" >&3
  wait_until "$timeout" shows_since "$from" "$expect" || exit 1
}
shows_since() { tail -c +"$(($1 + 1))" "$transcript" | grep -qF -- "$2"; }

step "file://$out/clip.mkv" 10 "[DEBUG] One URL"
step b 20 "Currently playing video stream 0, audio stream 0"
sleep 2
step ">" 10 "Fun:[seek_to_time] Line:[521]"
sleep 1
step x2 10 "Current rate: 2"
sleep 2
step x4 10 "Fun:[seek_to_time] Line:[521]"
sleep 2
step x1 20 "Fun:[send_seek_event_to_movie_stream] Line:[710]. state:[PLAYING]"
sleep 2
step c1 10 "*** Set audio track:[1] ***"
step g 10 "no_audio:2, cur_audio:1"
sleep 4
step q 20 "Fun:[handle_keyboard] Line:[1118]"
exec 3>&-
for ((i = 0; i < 100; i++)); do kill -0 $player 2>/dev/null || break; sleep 0.1; done
wait $player
trap - EXIT

frames=$(( ($(stat -c %s "$wav") - 44) / 4 ))
echo
echo "media_tester ran: play, jump +10 s, x2 (muted rate seek), x4 (stepping), x1, audio track 1, quit"
grep -E "stream\(s\)|language:|got avdemux|Set speed|Current rate|Set (un)?mute|Set audio track|no_audio" "$transcript" | sed 's/^/  /'
echo "received audio: $wav ($frames frames, about $((frames / 22050)) s at 22050 Hz; 440 Hz, then 880 Hz after c1)"
echo "transcript:     $transcript"
echo "device events:  $out/device-events.log"
