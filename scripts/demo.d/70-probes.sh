#!/usr/bin/env bash
# The four platform probes on their defaults, each against its platform layer:
#   drm_ready_wait  with and without the DRM marker (in a private /tmp when possible)
#   vin_probe       on the simulated board, with events raised through tvdriver_ctl
#   diag_listener   with the message service; the platform starts its listener entry
#   thumbnail_probe a picture, a video and a music cover made here with GStreamer
set -euo pipefail
bin=$KAVO_BUILD_DIR/bin
out=$KAVO_DEMO_DIR
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -f "$out/tvboard.sock"  # a killed board leaves its control socket behind
}
trap cleanup EXIT

source "$KAVO_SOURCE_DIR/scripts/demo.d/wait.bash"

echo "--- drm_ready_wait"
# The program is opened before /tmp is hidden: the build tree may itself live under /tmp.
if unshare -m --propagation private true 2>/dev/null; then
  for marker in yes no; do
    start=$(date +%s%N)
    unshare -m --propagation private sh -c \
      'exec 3<"$0" && mount -t tmpfs kavo_drm_demo /tmp && { [ "$1" = no ] || touch /tmp/qlxndpdrm_completed; } && exec /proc/self/fd/3' \
      "$bin/drm_ready_wait" "$marker" > "$out/drm_marker_$marker.txt"
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    printf '  marker %-3s -> "%s" after %d ms\n' "$marker" "$(tr -d '\n' < "$out/drm_marker_$marker.txt")" "$ms"
  done
else
  "$bin/drm_ready_wait" > "$out/drm_marker_host.txt"
  echo "  (no private /tmp here) host marker -> \"$(tr -d '\n' < "$out/drm_marker_host.txt")\""
fi

echo "--- vin_probe on the simulated board"
export KAVO_TVDRIVER_CONTROL=$out/tvboard.sock
"$bin/vin_probe" > "$out/vin_probe.log" 2>&1 & pids+=($!)
wait_for "$out/vin_probe.log" "LINE 138"
"$bin/tvdriver_ctl" set 0 blue_screen 1 > /dev/null
"$bin/tvdriver_ctl" set 0 mode.u16HStart 7 > /dev/null
for event in 5 3 13; do "$bin/tvdriver_ctl" event 0 "$event" > /dev/null; done
"$bin/tvdriver_ctl" state 0 > "$out/vin_window0_state.txt"
wait_for "$out/vin_probe.log" "= UNKNOWN"
grep -E "ATSC start|VIN_Event" "$out/vin_probe.log" | tr -d '\r' | sed 's/^/  /'
grep -E "^(source|blue_screen|mode.u16HStart|nr|overscan.h|scaler.enScalingMode|scaler.u16Br3ratio|set_mode_count)=" \
  "$out/vin_window0_state.txt" | tr '\n' ' ' | sed 's/^/  window 0: /'; echo

echo "--- diag_listener with the message service"
export KAVO_TOS_MSG_SOCKET=$out/tos_msg.sock KAVO_TOSLOG_FILE=$out/tos_log.txt
"$bin/kavotv_msgd" > "$out/kavotv_msgd.log" 2>&1 & pids+=($!)
wait_for "$out/kavotv_msgd.log" "listening on"
KAVO_TOS_HOST_ENTRY=resist_error_process_thread "$bin/diag_listener" > "$out/diag_listener.log" 2>&1 & pids+=($!)
wait_for "$out/diag_listener.log" "ERRCode=2000000003]"
"$bin/kavotv_msgctl" notify 42 > /dev/null
wait_for "$out/diag_listener.log" "msg == 42]"
"$bin/kavotv_msgctl" errcodes > "$out/errcodes.txt"
sed 's/\]\[process_error_report_callback\]msg/]\n[process_error_report_callback]msg/g' "$out/diag_listener.log" | sed 's/^/  /'
echo
echo "  log records: $(wc -l < "$out/tos_log.txt") in tos_log.txt; recorded codes: $(tr '\n' ' ' < "$out/errcodes.txt")"

echo "--- thumbnail_probe"
media=$out/media
mkdir -p "$media"
gst() { gst-launch-1.0 -q "$@"; }
gst videotestsrc num-buffers=1 pattern=smpte ! video/x-raw,width=1280,height=720 ! jpegenc ! filesink location="$media/picture.jpg"
gst videotestsrc num-buffers=60 pattern=ball ! video/x-raw,width=640,height=480,framerate=30/1 ! vp8enc ! webmmux ! filesink location="$media/video.webm"
gst videotestsrc num-buffers=1 pattern=pinwheel ! video/x-raw,width=300,height=300 ! pngenc ! filesink location="$media/cover.png"
# The cover rides in the Vorbis comments as an image tag (serialized sample, caps "image/png").
cover_tag="image=(sample)$(od -An -v -tx1 "$media/cover.png" | tr -d ' \n'):aW1hZ2UvcG5nAA__:None:None,title=demo"
gst audiotestsrc num-buffers=40 ! taginject tags="$cover_tag" ! audioconvert ! vorbisenc ! oggmux ! filesink location="$media/music.ogg"
gst audiotestsrc num-buffers=40 ! audioconvert ! vorbisenc ! oggmux ! filesink location="$media/music_without_cover.ogg"

thumb() {  # source output type
  result=$("$bin/thumbnail_probe" "$1" "$2" "$3" 2>"$out/thumbnail_errors.tmp")
  size=""
  [ -f "$2" ] && size=$(gst-discoverer-1.0 "$2" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
  printf '  %-26s type %s -> %-12s %s %s\n' "$(basename "$1")" "$3" "\"$result\"" "${2#$out/}" "$size"
  sed 's/^/      /' "$out/thumbnail_errors.tmp"; rm -f "$out/thumbnail_errors.tmp"
  [ "$4" = fail ] || [ -s "$2" ]
}
thumb "$media/picture.jpg" "$out/thumb_picture.png" 2 ok
thumb "$media/video.webm" "$out/thumb_video.jpg" 4 ok
thumb "$media/music.ogg" "$out/cover_music.png" 8 ok
thumb "$media/music_without_cover.ogg" "$out/cover_missing.png" 8 fail

echo
echo "Outputs in ${out}: thumb_picture.png thumb_video.jpg cover_music.png (thumbnails),"
echo "  vin_probe.log vin_window0_state.txt, diag_listener.log kavotv_msgd.log tos_log.txt errcodes.txt, drm_marker_*.txt"
