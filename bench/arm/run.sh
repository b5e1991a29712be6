#!/usr/bin/env bash
# Guest instructions per frame on the 32-bit target: our decoder at its C
# and NEON levels against libmpeg2, libjpeg-turbo and libyuv for 32-bit ARM,
# counted under qemu-arm (a Cortex-A15) by the insn_count plug-in:
#   bash bench/arm/run.sh
# Makes the media with bench/peers/media.sh (the same matched streams as
# bench/peers), fetches the peers into build/arm/peers/ and writes the table
# to build/arm/report.md as well.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/arm/lib.sh
source bench/arm/peers.sh

arm_install_tools
bash bench/peers/media.sh --no-ladder >"$arm_out/media.log" 2>&1 ||
    { cat "$arm_out/media.log" >&2; exit 1; }
media=$PWD/build/native/peers
arm_build_plugin
arm_fetch_peers
arm_build_programs

# per_item PROGRAM TASK LEVEL ARGUMENT...: instructions per item, rounded.
per_item() {
    arm_count "$@" | awk '{ printf "%.0f\n", $1 / $2 }'
}

rows=$arm_out/rows.tsv
: >"$rows"
# row TASK CONTENT OURS_C OURS_NEON PEER PEER_C PEER_NEON GOAL NOTE
row() { local IFS=$'\t'; echo "$*" >>"$rows"; }

while read -r kind label ours peer; do
    case $kind in
    decode)
        row "decode" "$label" "$(per_item qv_insn_ours decode c "$media/$ours")" \
            "$(per_item qv_insn_ours decode neon "$media/$ours")" libmpeg2 \
            "$(per_item qv_insn_peers mpeg2 c "$media/$peer")" \
            "$(per_item qv_insn_peers mpeg2 neon "$media/$peer")" 1 \
            "Debian's armhf build, $(grep -o 'acceleration.*' "$arm_out/last.log")"
        ;;
    intra)
        row "intra-only" "$label" "$(per_item qv_insn_ours decode c "$media/$ours")" \
            "$(per_item qv_insn_ours decode neon "$media/$ours")" libjpeg-turbo \
            "$(per_item qv_insn_peers jpeg c "$media/clip.y4m" "$media/$ours")" \
            "$(per_item qv_insn_peers jpeg neon "$media/clip.y4m" "$media/$ours")" 0.5 \
            "$(grep -o 'JPEG quality.*' "$arm_out/last.log")"
        ;;
    esac
done <"$media/manifest.txt"

# The colour step on the same decoded planes, then decode plus BGRA against
# a copy of the BGRA picture, on the continuous streams at 0.15 and 0.30
# bits per pixel.
for bpp in 0.15 0.30; do
    stream=$media/ours_$bpp.ivf
    row "BGRA step" "$bpp bpp picture" "$(per_item qv_insn_ours bgra c "$stream")" \
        "$(per_item qv_insn_ours bgra neon "$stream")" "libyuv I420ToARGB" \
        "$(per_item qv_insn_peers libyuv c "$stream")" \
        "$(per_item qv_insn_peers libyuv neon "$stream")" 1.25 "the same planes"
done
for bpp in 0.15 0.30; do
    stream=$media/ours_$bpp.ivf
    copy=$(per_item qv_insn_ours memcpy neon "$stream")
    row "decode+BGRA" "$bpp bpp" "$(per_item qv_insn_ours decode-bgra c "$stream")" \
        "$(per_item qv_insn_ours decode-bgra neon "$stream")" "memcpy of the BGRA picture" \
        "$copy" "$copy" 8 "the C library's"
done

awk -F '\t' -f bench/arm/report.awk "$rows" | tee "$arm_out/report.md"
