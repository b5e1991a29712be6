#!/usr/bin/env bash
# The GStreamer plug-in in GStreamer's own programs, as a user runs them.
#
#   pipelines.sh inspect|corpus|autoplug|thumbnail|conceal|caps|mux|encode|containers
#
# Environment: GST_PLUGIN_PATH (the folder of the built plug-in), QVDEC (the
# qvdec program), Y4M_CHECK (qv_gst_y4m_check), PSNR_CHECK (qv_gst_psnr),
# REMUX (qv_gst_remux), SOURCE_DIR (the repository),
# OUT (a folder for the outputs), and for a sanitized plug-in QV_GST_PRELOAD,
# the sanitizer runtimes GStreamer's programs load first. The registry is
# made in a temporary folder of its own, so neither the user's registry nor
# an installed plug-in is involved.
set -euo pipefail

for var in GST_PLUGIN_PATH QVDEC Y4M_CHECK PSNR_CHECK REMUX SOURCE_DIR OUT; do
  [ -n "${!var:-}" ] || { echo "pipelines.sh: $var is not set" >&2; exit 2; }
done
registry_dir=$(mktemp -d)
trap 'rm -rf "$registry_dir"' EXIT
export GST_REGISTRY="$registry_dir/registry.bin"
export GST_PLUGIN_PATH
sample="$SOURCE_DIR/samples/astronaut.ivf"
mkdir -p "$OUT"

fail() { echo "FAIL: $*" >&2; exit 1; }
gst() { LD_PRELOAD="${QV_GST_PRELOAD:-}" "$@"; }
launch() { gst gst-launch-1.0 -q "$@" || fail "gst-launch-1.0 $*"; }
expect() {  # expect TEXT PATTERN WHAT
  grep -q -E -- "$2" <<<"$1" || { echo "$1" >&2; fail "$3: no match for '$2'"; }
}

check_inspect() {
  local plugin demux dec enc find
  plugin=$(gst gst-inspect-1.0 quorvane)
  expect "$plugin" 'qvivfdemux: Quorvane IVF demuxer' "plug-in lists the demuxer"
  expect "$plugin" 'qvh3dec: Quorvane video decoder' "plug-in lists the decoder"
  expect "$plugin" 'qvivf: ivf' "plug-in lists the type finder"
  expect "$plugin" 'qvivfmux: Quorvane IVF muxer' "plug-in lists the muxer"
  expect "$plugin" 'qvh3enc: Quorvane video encoder' "plug-in lists the encoder"
  expect "$plugin" '4 elements' "element count"
  expect "$plugin" '1 typefinders' "type finder count"
  expect "$plugin" 'License +BSD' "the project's licence"
  expect "$plugin" 'Binary package +gstreamer1.0-quorvane' "the package it ships in"
  expect "$plugin" 'Origin URL +https?://' "origin is a URL"
  demux=$(gst gst-inspect-1.0 qvivfdemux)
  expect "$demux" "SINK template: 'sink'" "demuxer sink pad"
  expect "$demux" 'application/x-quorvane-ivf' "demuxer sink caps"
  expect "$demux" "SRC template: 'video_%u'" "demuxer source pad"
  expect "$demux" 'Availability: Sometimes' "demuxer source pad made on demand"
  expect "$demux" 'video/x-quorvane' "demuxer source caps"
  dec=$(gst gst-inspect-1.0 qvh3dec)
  expect "$dec" 'GstVideoDecoder' "decoder class"
  expect "$dec" "SINK template: 'sink'" "decoder sink pad"
  expect "$dec" "SRC template: 'src'" "decoder source pad"
  expect "$dec" 'format: \{ \(string\)I420, \(string\)BGRA, \(string\)BGRx \}' "decoder formats"
  expect "$dec" 'max-errors' "decoder max-errors property"
  expect "$dec" 'conceal +: ' "decoder conceal property"
  expect "$dec" 'stats +: ' "decoder stats property"
  expect "$dec" 'Author +.*<.*@.*>' "decoder author with a contact"
  expect "$dec" 'video/x-avi-unknown' "decoder takes AVI's caps"
  expect "$dec" 'V_QUORVANE' "decoder takes Matroska's caps"
  expect "$dec" 'video/x-gst-fourcc-QVH3' "decoder takes QuickTime's caps"
  expect "$dec" 'width: \[ 1, 4096 \]' "decoder output sizes"
  if grep -q -E '(width|height): \[ 1, 2147483647' <<<"$dec"; then
    fail "decoder output sizes beyond the limit"
  fi
  enc=$(gst gst-inspect-1.0 qvh3enc)
  expect "$enc" 'GstVideoEncoder' "encoder class"
  expect "$enc" 'quantizer +: .*' "encoder quantiser property"
  expect "$enc" 'Range: 1 - 31 Default: 8' "encoder quantiser range and qvenc's default"
  expect "$enc" 'bitrate +: ' "encoder bitrate property"
  expect "$enc" 'key-int-max +: ' "encoder key-frame interval property"
  find=$(gst gst-inspect-1.0 qvivf)
  expect "$find" 'Rank +primary \+ 1' "type finder rank"
  expect "$find" 'Caps +application/x-quorvane-ivf' "type finder caps"
  expect "$find" 'Extensions +ivf' "type finder extension"
}

# Every corpus stream and the sample, in pull mode and (behind a queue) push
# mode: the I420 pictures are qvdec's, and the BGRA pixels qvdec's BGRA.
check_corpus() {
  local stream name
  for stream in "$SOURCE_DIR"/tests/streams/*.ivf "$sample"; do
    name=$(basename "$stream" .ivf)
    "$QVDEC" "$stream" -q --muxer framemd5 -o "$OUT/$name.framemd5" || true
    "$QVDEC" "$stream" -q --muxer bgra -o "$OUT/$name.qvdec.bgra" || true
    launch filesrc location="$stream" ! qvivfdemux ! qvh3dec ! video/x-raw,format=I420 \
      ! y4menc ! filesink location="$OUT/$name.y4m"
    "$Y4M_CHECK" "$OUT/$name.y4m" "$OUT/$name.framemd5" >/dev/null || fail "$name: I420 in pull mode"
    launch filesrc location="$stream" ! queue ! qvivfdemux ! qvh3dec \
      ! video/x-raw,format=I420 ! y4menc ! filesink location="$OUT/$name.push.y4m"
    "$Y4M_CHECK" "$OUT/$name.push.y4m" "$OUT/$name.framemd5" >/dev/null ||
      fail "$name: I420 in push mode"
    launch filesrc location="$stream" ! qvivfdemux ! qvh3dec ! video/x-raw,format=BGRA \
      ! filesink location="$OUT/$name.bgra"
    cmp -s "$OUT/$name.bgra" "$OUT/$name.qvdec.bgra" || fail "$name: BGRA differs from qvdec's"
    launch filesrc location="$stream" ! qvivfdemux ! qvh3dec ! video/x-raw,format=BGRx \
      ! filesink location="$OUT/$name.bgrx"
    cmp -s "$OUT/$name.bgrx" "$OUT/$name.qvdec.bgra" || fail "$name: BGRx differs from qvdec's BGRA"
    echo "$name: identical"
  done
}

# Type finding alone reaches the elements: uridecodebin, gst-play-1.0 (with
# fake sinks: there is no display here) and gst-discoverer-1.0. An IVF file
# of another fourcc keeps the generic IVF type.
check_autoplug() {
  local found other played discovered
  found=$(gst gst-typefind-1.0 "$sample")
  expect "$found" 'application/x-quorvane-ivf' "type of the sample"
  "$QVDEC" "$sample" -q --muxer framemd5 -o "$OUT/sample.framemd5"
  launch uridecodebin uri="file://$sample" ! video/x-raw,format=I420 ! y4menc \
    ! filesink location="$OUT/uridecodebin.y4m"
  "$Y4M_CHECK" "$OUT/uridecodebin.y4m" "$OUT/sample.framemd5" || fail "uridecodebin pictures"
  other="$OUT/other_fourcc.ivf"
  cp "$sample" "$other"
  printf 'VP80' | dd of="$other" bs=1 seek=8 conv=notrunc status=none
  found=$(gst gst-typefind-1.0 "$other")
  expect "$found" 'video/x-ivf$' "type of an IVF file of another fourcc"
  played=$(gst gst-play-1.0 --videosink="fakesink sync=false" --audiosink=fakesink "$sample" \
           </dev/null 2>&1) || fail "gst-play-1.0: $played"
  expect "$played" 'Reached end of play list' "gst-play-1.0 plays to the end"
  if grep -q -i -E 'error|warning' <<<"$played"; then fail "gst-play-1.0: $played"; fi
  discovered=$(gst gst-discoverer-1.0 "$sample")
  expect "$discovered" 'Duration: 0:00:02.000000000' "discovered duration"
  expect "$discovered" 'Seekable: yes' "discovered seekability"
  expect "$discovered" 'video #[0-9]+: video/x-quorvane' "discovered video stream"
  expect "$discovered" 'Width: 352' "discovered width"
  expect "$discovered" 'Height: 288' "discovered height"
  expect "$discovered" 'Frame rate: 30/1' "discovered frame rate"
  expect "$discovered" 'container #0: ' "discovered as a container with its stream"
  expect "$discovered" 'Bitrate: 3[0-9]{5}$' "discovered bit rate"
  discovered=$(gst gst-discoverer-1.0 -v "$sample")
  expect "$discovered" 'container format: IVF' "container named in the tags"
  expect "$discovered" 'video codec: Quorvane video \(an H.263 variant\)' "codec named in the tags"
}

# The caps GStreamer's Matroska, AVI and QuickTime demuxers give our stream
# reach the decoder through decodebin, which decodes them as qvdec does
# (that other fourccs of the same forms are left alone is checked in-process,
# on the decoder's template).
check_caps() {
  local caps out
  "$QVDEC" "$sample" -q --muxer framemd5 -o "$OUT/sample.framemd5"
  while IFS= read -r caps; do
    out="$OUT/caps.y4m"
    launch filesrc location="$sample" ! qvivfdemux ! capssetter join=false replace=true caps="$caps" \
      ! decodebin ! video/x-raw,format=I420 ! y4menc ! filesink location="$out"
    "$Y4M_CHECK" "$out" "$OUT/sample.framemd5" >/dev/null || fail "$caps: pictures differ"
    echo "$caps: identical"
  done <<'CAPS'
video/x-avi-unknown,fourcc=(int)860378705,width=352,height=288
video/x-unknown,codec-id=(string)V_QUORVANE,width=352,height=288
video/x-unknown,codec-id=(string)V_MS/VFW/FOURCC,fourcc=(string)QVH3
video/x-gst-fourcc-QVH3,width=352,height=288
CAPS
}

# The README's thumbnail pipeline writes a PNG of the stream's size, which
# GStreamer's own PNG decoder reads back.
check_thumbnail() {
  local png="$OUT/thumbnail.png" header
  launch filesrc location="$sample" ! qvivfdemux ! qvh3dec ! videoconvert \
    ! pngenc snapshot=true ! filesink location="$png"
  header=$(od -A n -t x1 -N 24 "$png" | tr -d ' \n')
  # signature, IHDR chunk, width 352 (0x160), height 288 (0x120)
  [ "$header" = "89504e470d0a1a0a0000000d494844520000016000000120" ] ||
    fail "thumbnail.png: not a 352 x 288 PNG ($header)"
  launch filesrc location="$png" ! pngdec ! video/x-raw,width=352,height=288 ! fakesink
}

# The damaged sample: with conceal=true the decoder pushes qvdec --conceal's
# pictures, the concealed ones included, except for the last frame, which the
# end of the file cuts off and the demuxer does not pass on; without it, the
# pictures of the frames that decode, as qvdec gives them by default.
check_conceal() {
  local damaged="$SOURCE_DIR/tests/damaged/astronaut_damaged.ivf"
  # qvdec exits 2 on the damaged stream, having written every line.
  "$QVDEC" "$damaged" -q --conceal --muxer framemd5 -o "$OUT/concealed.framemd5" || true
  grep -q 'status=concealed' "$OUT/concealed.framemd5" || fail "qvdec concealed nothing"
  sed -e 's/status=concealed/status=0/' -e '$d' "$OUT/concealed.framemd5" >"$OUT/shown.framemd5"
  launch filesrc location="$damaged" ! qvivfdemux ! qvh3dec conceal=true \
    ! video/x-raw,format=I420 ! y4menc ! filesink location="$OUT/concealed.y4m"
  "$Y4M_CHECK" "$OUT/concealed.y4m" "$OUT/shown.framemd5" >/dev/null ||
    fail "concealed pictures are not qvdec --conceal's"
  "$QVDEC" "$damaged" -q --muxer framemd5 -o "$OUT/dropped.framemd5" || true
  launch filesrc location="$damaged" ! qvivfdemux ! qvh3dec \
    ! video/x-raw,format=I420 ! y4menc ! filesink location="$OUT/dropped.y4m"
  "$Y4M_CHECK" "$OUT/dropped.y4m" "$OUT/dropped.framemd5" >/dev/null ||
    fail "without conceal the pictures are not qvdec's"
}

# qvivfmux writes back the file qvivfdemux read, byte for byte, for every
# stream of the corpus and the sample; into a pipe (no seeking back for the
# frame count) the file still decodes as the original does.
check_mux() {
  local stream name
  for stream in "$SOURCE_DIR"/tests/streams/*.ivf "$sample"; do
    name=$(basename "$stream" .ivf)
    launch filesrc location="$stream" ! qvivfdemux ! qvivfmux ! filesink location="$OUT/$name.ivf"
    cmp -s "$stream" "$OUT/$name.ivf" || fail "$name: qvivfmux wrote another file"
  done
  gst gst-launch-1.0 -q filesrc location="$sample" ! qvivfdemux ! qvivfmux ! fdsink fd=1 \
    >"$OUT/piped.ivf" || fail "qvivfmux into a pipe"
  "$QVDEC" "$OUT/piped.ivf" -q --muxer framemd5 -o "$OUT/piped.framemd5"
  "$QVDEC" "$sample" -q --muxer framemd5 -o "$OUT/sample.framemd5"
  cmp -s "$OUT/piped.framemd5" "$OUT/sample.framemd5" || fail "the piped file decodes otherwise"
  echo "qvivfmux: every stream written back byte for byte"
}

# qvh3enc on videotestsrc's moving ball into qvivfmux: qvdec decodes the file
# to the pictures qvh3dec makes of it, near the source (PSNR printed and
# checked); a key frame every key-int-max pictures; the bit rate asked for is
# about the one reached.
check_encode() {
  local size=176x144 ivf="$OUT/ball.ivf" types bytes
  launch videotestsrc num-buffers=30 pattern=ball ! video/x-raw,format=I420,width=176,height=144,framerate=30/1 \
    ! tee name=t ! queue ! filesink location="$OUT/ball.source.yuv" \
    t. ! queue ! qvh3enc key-int-max=10 ! qvivfmux ! filesink location="$ivf"
  "$QVDEC" "$ivf" -q --muxer framemd5 -o "$OUT/ball.framemd5"
  types=$(sed -n 's/.* type=\([A-Z]\) .*/\1/p' "$OUT/ball.framemd5" | tr -d '\n')
  [ "$types" = "IPPPPPPPPPIPPPPPPPPPIPPPPPPPPP" ] || fail "frame types $types"
  "$QVDEC" "$ivf" -q -o "$OUT/ball.decoded.yuv"
  "$PSNR_CHECK" "$OUT/ball.source.yuv" "$OUT/ball.decoded.yuv" 176 144 30 ||
    fail "qvh3enc's pictures are far from their sources"
  launch filesrc location="$ivf" ! qvivfdemux ! qvh3dec ! video/x-raw,format=I420 ! y4menc \
    ! filesink location="$OUT/ball.y4m"
  "$Y4M_CHECK" "$OUT/ball.y4m" "$OUT/ball.framemd5" >/dev/null || fail "qvh3dec and qvdec differ"
  launch videotestsrc num-buffers=60 pattern=ball ! video/x-raw,format=I420,width=176,height=144,framerate=30/1 \
    ! qvh3enc bitrate=100000 ! qvivfmux ! filesink location="$OUT/rate.ivf"
  bytes=$(stat -c %s "$OUT/rate.ivf")
  # 100 kbit/s for 2 s is 25,000 bytes; rate control keeps within a third.
  [ "$bytes" -gt 16000 ] && [ "$bytes" -lt 34000 ] || fail "bitrate=100000 gave $bytes bytes for 2 s"
  echo "qvh3enc: $size, key frames every 10, $bytes bytes for 2 s at 100 kbit/s"
}

# Every corpus stream and the sample moved into Matroska, AVI and MP4 files
# (frames unchanged): decodebin finds GStreamer's demuxer and our decoder by
# type finding, in pull and push mode, and the pictures are qvdec's of the
# IVF file; gst-discoverer-1.0 names each container; gst-play-1.0 plays each.
# Two limits of GStreamer's own demuxers in push mode are left out: avidemux
# reads no frame of an AVI file whose header and frames reach it in one
# buffer followed by the end (files of a few KiB, avimux's own alike: "got
# eos and didn't receive a complete header object", or nothing), and
# qtdemux ending a small MP4 file early sometimes leaves the queue in front
# of it waiting forever on a query it dropped. Push mode is run for AVI
# files of 16 KiB and more and for MP4 on the sample.
check_containers() {
  local stream name ext file discovered played
  for stream in "$SOURCE_DIR"/tests/streams/*.ivf "$sample"; do
    name=$(basename "$stream" .ivf)
    "$QVDEC" "$stream" -q --muxer framemd5 -o "$OUT/$name.framemd5" || true
    for ext in mkv avi mp4; do
      file="$OUT/$name.$ext"
      "$REMUX" "$stream" "$file" || fail "$name: cannot make the $ext file"
      launch filesrc location="$file" ! decodebin ! video/x-raw,format=I420 ! y4menc \
        ! filesink location="$OUT/$name.$ext.y4m"
      "$Y4M_CHECK" "$OUT/$name.$ext.y4m" "$OUT/$name.framemd5" >/dev/null ||
        fail "$name.$ext: pictures in pull mode"
      if [ "$ext" = avi ] && [ "$(stat -c %s "$file")" -lt 16384 ]; then continue; fi
      if [ "$ext" = mp4 ] && [ "$stream" != "$sample" ]; then continue; fi
      launch filesrc location="$file" ! queue ! decodebin ! video/x-raw,format=I420 ! y4menc \
        ! filesink location="$OUT/$name.$ext.push.y4m"
      "$Y4M_CHECK" "$OUT/$name.$ext.push.y4m" "$OUT/$name.framemd5" >/dev/null ||
        fail "$name.$ext: pictures in push mode"
    done
    echo "$name: identical from MKV, AVI and MP4, pull and push"
  done
  for ext in mkv avi mp4; do
    file="$OUT/astronaut.$ext"
    discovered=$(gst gst-discoverer-1.0 "$file")
    case $ext in
      mkv) expect "$discovered" 'container #0: Matroska' "discovered Matroska" ;;
      avi) expect "$discovered" 'container #0: Audio Video Interleave' "discovered AVI" ;;
      mp4) expect "$discovered" 'container #0: Quicktime' "discovered MP4" ;;
    esac
    expect "$discovered" 'Duration: 0:00:02.0' "$ext: duration"
    expect "$discovered" 'Width: 352' "$ext: width"
    discovered=$(gst gst-discoverer-1.0 -v "$file")
    expect "$discovered" 'video codec: Quorvane video \(an H.263 variant\)' "$ext: codec named"
    played=$(gst gst-play-1.0 --videosink="fakesink sync=false" --audiosink=fakesink "$file" \
             </dev/null 2>&1) || fail "gst-play-1.0 $ext: $played"
    expect "$played" 'Reached end of play list' "gst-play-1.0 plays the $ext file to the end"
  done
}

case "${1:-}" in
  inspect) check_inspect ;;
  corpus) check_corpus ;;
  autoplug) check_autoplug ;;
  thumbnail) check_thumbnail ;;
  conceal) check_conceal ;;
  caps) check_caps ;;
  mux) check_mux ;;
  encode) check_encode ;;
  containers) check_containers ;;
  *) echo "usage: pipelines.sh inspect|corpus|autoplug|thumbnail|conceal|caps|mux|encode|containers" >&2
     exit 2 ;;
esac
echo "pipelines.sh $1: passed"
