#!/usr/bin/env bash
# Installs what qv_peers needs (when missing), builds it and qvenc, and makes
# the matched media of the comparison with its manifest in
# build/native/peers/ (also used by bench/arm/run.sh; see README.md here):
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
# The continuous clip: 60 pictures of a pan and zoom over the first picture
# of the trimmed astronaut clip (no cut), and the trimmed clip as it is (its
# six pictures have a cut after the third) for one row of the former media.
still=tests/media/astronaut_352x288.y4m
"$peers" --synth "$still" 352x288 60 "$out/clip.y4m"
cp "$still" "$out/clip6.y4m"

probe() { "$peers" --probe "$1" "$2"; }

# The number of pictures of a Y4M clip of 4:2:0 pictures without frame
# parameters: its size after the header line over one picture's with its
# FRAME line.
pictures_of() {
    local header w h
    header=$(head -n 1 "$1")
    w=$(sed -n 's/.* W\([0-9]*\).*/\1/p' <<<"$header")
    h=$(sed -n 's/.* H\([0-9]*\).*/\1/p' <<<"$header")
    echo $(( ($(stat -c %s "$1") - ${#header} - 1) / (6 + w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2)) ))
}

# MPEG-2 of clip $3 at `kbps` $1 into $2: no B pictures, one GOP of the
# whole clip, as our streams are one key frame and P pictures. The rate is
# a bound on variable-rate coding at the finest quantiser (-q 1): with the
# constant-rate default the encoder stops spending bits on this smooth
# content at about 0.26 bits per pixel, whatever the rate asked.
mpeg2() {
    local gop
    gop=$(pictures_of "$3")
    mpeg2enc -v 0 -f 3 -R 0 -g "$gop" -G "$gop" -q 1 -b "$1" -o "$2" <"$3" 2>/dev/null
}

# Bisects the MPEG-2 bit rate of clip $5 until field $2 of the probe (1 bpp,
# 2 PSNR) is within $3 (relative for bpp, absolute dB for PSNR) of the
# target $1.
match_mpeg2() {
    local target=$1 field=$2 margin=$3 file=$4 clip=$5 low=50 high=8000 mid value i
    for i in $(seq 1 16); do
        mid=$(( (low + high) / 2 ))
        mpeg2 "$mid" "$file" "$clip"
        value=$(probe "$clip" "$file" | awk -v f="$field" '{print $f}')
        if awk -v v="$value" -v t="$target" -v m="$margin" -v f="$field" \
            'BEGIN { d = f == 1 ? v / t - 1 : v - t; exit !(d <= m && d >= -m) }'; then
            return 0
        fi
        if awk -v v="$value" -v t="$target" 'BEGIN { exit !(v < t) }'; then low=$mid; else high=$mid; fi
    done
    echo "media.sh: $file: no MPEG-2 rate within $margin of $target (last $value)" >&2
    return 1
}

# pair LABEL OURS CLIP: the MPEG-2 streams of clip CLIP matched to our stream
# OURS at the same bits per pixel and at the same luma PSNR, with their
# manifest lines.
pair() {
    local label=$1 ours=$2 clip=$3 bpp psnr
    read -r bpp psnr < <(probe "$clip" "$out/$ours.ivf")
    match_mpeg2 "$bpp" 1 0.05 "$out/mpeg2_bpp_$ours.m2v" "$clip"
    echo "decode $label,bpp $ours.ivf mpeg2_bpp_$ours.m2v" >>"$manifest"
    match_mpeg2 "$psnr" 2 0.1 "$out/mpeg2_psnr_$ours.m2v" "$clip"
    echo "decode $label,PSNR $ours.ivf mpeg2_psnr_$ours.m2v" >>"$manifest"
}

# The continuous clip under rate control at about 0.15 and 0.30 bits per
# pixel (30 pictures a second), then the intra-only ladder.
manifest=$out/manifest.txt
echo "clip clip.y4m" >"$manifest"
pixels=$(( 352 * 288 * 30 ))
for bpp in 0.15 0.30; do
    "$qvenc" -q -b "$(awk -v b="$bpp" -v p="$pixels" 'BEGIN { printf "%d", b * p }')" \
        "$out/clip.y4m" "$out/ours_$bpp.ivf"
    pair "$bpp" "ours_$bpp" "$out/clip.y4m"
done
for q in 16 8 4; do
    "$qvenc" -q -k 1 -Q "$q" "$out/clip.y4m" "$out/intra_q$q.ivf"
    echo "intra Q$q intra_q$q.ivf" >>"$manifest"
done
echo "clip clip6.y4m" >>"$manifest"
"$qvenc" -q -Q 8 "$out/clip6.y4m" "$out/ours_cut_q8.ivf"
echo "decode 6-picture-cut-Q8,bpp ours_cut_q8.ivf mpeg2_bpp_ours_cut_q8.m2v" >>"$manifest"
read -r bpp _ < <(probe "$out/clip6.y4m" "$out/ours_cut_q8.ivf")
match_mpeg2 "$bpp" 1 0.05 "$out/mpeg2_bpp_ours_cut_q8.m2v" "$out/clip6.y4m"

# The size ladder: the same path made at each size (60 pictures up to
# 1280 x 720, fewer above, where encoding is slow), at quantiser 8.
ladder=1
[ "${1:-}" = --no-ladder ] && ladder=0
for size in 176x144 352x288 704x576 1280x720 1920x1080 2560x1440 3840x2160 4096x2160; do
    [ "$ladder" = 1 ] || break
    w=${size%x*}
    pictures=$(( w > 1280 ? 12 : 60 ))
    "$peers" --synth "$still" "$size" "$pictures" "$out/clip_$size.y4m"
    "$qvenc" -q -Q 8 "$out/clip_$size.y4m" "$out/ladder_$size.ivf"
    rm "$out/clip_$size.y4m"
    echo "ladder ladder_$size.ivf" >>"$manifest"
done
