#!/usr/bin/env bash
# speech_service on ALSA's file device, driven by a scripted speech_console session: a few
# typed sentences, a silence, a rate change and a text file. Leaves in $KAVO_DEMO_DIR the
# speech (speech.wav), the console transcript and the service log; build/demo/speech.wav too.
set -euo pipefail
bin=$KAVO_BUILD_DIR/bin out=$KAVO_DEMO_DIR
run=$out/run
mkdir -p "$run" && chmod 700 "$run"
export QTTS_RUNTIME_DIR=$run

# Waits up to $3 seconds for text $2 in file $1.
source "$KAVO_SOURCE_DIR/scripts/demo.d/wait.bash"

# ALSA's file device over null. The service closes the device whenever it falls idle and the
# device starts its file over at every open, so it appends raw frames through a pipe instead;
# the WAV header is put in front at the end.
cat >"$out/asound.conf" <<CONF
pcm.speech_file { type file slave.pcm "null" file "| cat >> '$out/speech.raw'" format "raw" }
CONF
alsa_env="ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$out/asound.conf"
: >"$out/speech.raw"

# Little-endian 32- and 16-bit fields for the WAV header.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
wav_from_raw() {  # 48 kHz, 2 channels, 16-bit
  local bytes; bytes=$(stat -c %s "$1")
  { printf "RIFF$(le32 $((bytes + 36)))WAVEfmt $(le32 16)$(le16 1)$(le16 2)$(le32 48000)$(le32 192000)$(le16 4)$(le16 16)data$(le32 "$bytes")"
    cat "$1"; } >"$2"
}

mkfifo "$out/service.in" "$out/console.in"
env "$alsa_env" "$bin/speech_service" -p "$KAVO_BUILD_DIR/share/tts" -a speech_file \
  <"$out/service.in" >"$out/service.log" 2>&1 &
service=$!
exec 3>"$out/service.in"
trap 'kill $service ${console:-} 2>/dev/null || true' EXIT
wait_for "$out/service.log" "[Setting option]" 10

"$bin/speech_console" <"$out/console.in" >"$out/console.txt" 2>&1 &
console=$!
exec 4>"$out/console.in"
say() { printf '%s\n' "$@" >&4; }

cat >"$out/story.txt" <<'TEXT'
Good evening. This is the speech service of the television, reading a text file in chunks.
Each chunk is a sentence request of its own, and the console waits for the last one to be said.
TEXT

say c
wait_for "$out/console.txt" "TTS API create tts session" 5
say s x "Welcome to the speech console demonstration."
wait_for "$out/console.txt" "[REPLY] Said id = 0 / 1" 20
say s s 300
wait_for "$out/console.txt" "[REPLY] Said id = 1 / 2" 10
say r 2 s x "Now the same voice speaks faster."
wait_for "$out/console.txt" "[REPLY] Said id = 2 / 3" 20
say r 1 f "$out/story.txt" n 64
wait_for "$out/console.txt" "Read done" 60
say q
wait "$console"
console=
kill $service; wait $service 2>/dev/null || true
wav_from_raw "$out/speech.raw" "$out/speech.wav" && rm "$out/speech.raw"

echo "speech_console session: $(grep -c '\[REPLY\] Said' "$out/console.txt") sentences said," \
  "$(grep -c 'Open connection' "$out/service.log") connection opened," \
  "$(($(stat -c %s "$out/speech.wav") / 192000)) s of speech"
cp "$out/speech.wav" "$out/../speech.wav"
echo "outputs: $out/speech.wav (48 kHz stereo), $out/console.txt, $out/service.log"
