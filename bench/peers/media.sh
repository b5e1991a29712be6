#!/usr/bin/env bash
# Installs what qv_peers needs (when missing), builds it and qvenc, and makes
# the matched media of the comparison with its manifest in
# build/native/peers/ (also used by bench/arm/run.sh):
#   bash bench/peers/media.sh [--no-ladder]
# --no-ladder leaves out the streams of other picture sizes.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
packages=(libmpeg2-4-dev libturbojpeg0-dev libyuv-dev mjpegtools)
apt_opts=(-o DPkg::Lock::Timeout=900 --no-install-recommends)

# A package is installed only if no general-purpose media codec library comes with it.
install_missing() {
    local pkg missing=()
    for pkg in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    for pkg in "${missing[@]}"; do
        if apt-get -s install "${apt_opts[@]}" "$pkg" | grep -E '^Inst (libav|libsw|libpostproc)'; then
            echo "run.sh: $pkg would bring the packages above; not installed" >&2
            exit 1
        fi
    done
    apt-get "${apt_opts[@]}" install -y "${missing[@]}"
}

install_missing
cmake --preset native -DQV_BUILD_PEERS=ON >/dev/null
cmake --build --preset native --target qv_peers qvenc
bin=$root/build/native
peers=$bin/bench/peers/qv_peers
qvenc=$bin/tools/qvenc/qvenc
out=$bin/peers
mkdir -p "$out"
cp tests/media/astronaut_352x288.y4m "$out/clip.y4m"
clip=$out/clip.y4m

probe() { "$peers" --probe "$clip" "$1"; }

# MPEG-2 of the clip at `kbps`: no B pictures, one GOP, as our streams are
# one key frame and P pictures.
mpeg2() { mpeg2enc -v 0 -f 3 -R 0 -g 6 -G 6 -b "$1" -o "$2" <"$clip" 2>/dev/null; }

# Bisects the MPEG-2 bit rate until field $2 of the probe (1 bpp, 2 PSNR)
# is within $3 (relative for bpp, absolute dB for PSNR) of the target $1.
match_mpeg2() {
    local target=$1 field=$2 margin=$3 file=$4 low=100 high=8000 mid value i
    for i in $(seq 1 16); do
        mid=$(( (low + high) / 2 ))
        mpeg2 "$mid" "$file"
        value=$(probe "$file" | awk -v f="$field" '{print $f}')
        if awk -v v="$value" -v t="$target" -v m="$margin" -v f="$field" \
            'BEGIN { d = f == 1 ? v / t - 1 : v - t; exit !(d <= m && d >= -m) }'; then
            return 0
        fi
        if awk -v v="$value" -v t="$target" 'BEGIN { exit !(v < t) }'; then low=$mid; else high=$mid; fi
    done
    echo "run.sh: $file: no MPEG-2 rate within $margin of $target (last $value)" >&2
    return 1
}

manifest=$out/manifest.txt
echo "clip clip.y4m" >"$manifest"
for q in 16 8; do
    "$qvenc" -q -Q "$q" "$clip" "$out/ours_q$q.ivf"
    read -r bpp psnr < <(probe "$out/ours_q$q.ivf")
    match_mpeg2 "$bpp" 1 0.05 "$out/mpeg2_bpp_q$q.m2v"
    echo "decode Q$q,bpp ours_q$q.ivf mpeg2_bpp_q$q.m2v" >>"$manifest"
    match_mpeg2 "$psnr" 2 0.1 "$out/mpeg2_psnr_q$q.m2v"
    echo "decode Q$q,PSNR ours_q$q.ivf mpeg2_psnr_q$q.m2v" >>"$manifest"
done
for q in 16 8 4; do
    "$qvenc" -q -k 1 -Q "$q" "$clip" "$out/intra_q$q.ivf"
    echo "intra Q$q intra_q$q.ivf" >>"$manifest"
done
ladder=1
[ "${1:-}" = --no-ladder ] && ladder=0
for size in 176x144 352x288 704x576 1280x720 1920x1080; do
    [ "$ladder" = 1 ] || break
    if [ "$size" = 352x288 ]; then
        scaled=$clip
    else
        scaled=$out/clip_$size.y4m
        y4mscaler -v 0 -O size="$size" -O sar=1:1 <"$clip" >"$scaled" 2>/dev/null
    fi
    "$qvenc" -q -Q 8 "$scaled" "$out/ladder_$size.ivf"
    echo "ladder ladder_$size.ivf" >>"$manifest"
done

