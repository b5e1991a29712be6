#!/usr/bin/env bash
# qvenc's speed and rate-distortion at 1280 x 720 on one core:
#   bash bench/encoder/run.sh [--baseline OTHER_QVENC] [--rounds N] [--frames N]
# Makes the input in build/native/encoder-bench/: bench/peers' continuous
# clip (60 pictures panned and zoomed over the tree's astronaut still) at
# 1280 x 720, by qv_synth_clip (built with the benchmarks, so Google Benchmark
# must be installed). Builds qvenc and encodes the clip at a fixed quantiser and at a target bitrate, with the
# default search and with --exhaustive (and with OTHER_QVENC, a qvenc of
# another revision, for a before/after). Each case runs --rounds times on
# the CPU QV_BENCH_CORE (default the last); the table gives the median
# frames per second, the bytes and the average luma PSNR. A report, not a
# test: on a loaded machine, run more rounds.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
baseline=""
rounds=3
frames=60
while [ $# -gt 0 ]; do
    case "$1" in
    --baseline) baseline=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 1 ;;
    esac
done
cmake --preset native >/dev/null
cmake --build --preset native --target qvenc qv_synth_clip >&2
qvenc=$root/build/native/tools/qvenc/qvenc
out=$root/build/native/encoder-bench
mkdir -p "$out"
clip=$out/continuous_1280x720.y4m
[ -s "$clip" ] || "$root/build/native/bench/qv_synth_clip" tests/media/astronaut_352x288.y4m \
    1280x720 60 "$clip"
core=${QV_BENCH_CORE:-$(( $(nproc) - 1 ))}

# One case: "name binary options..."; prints name, median fps, bytes, PSNR Y.
run_case() {
    local name=$1 bin=$2 times=() line="" r start end
    shift 2
    for r in $(seq 1 "$rounds"); do
        start=$(date +%s.%N)
        line=$(taskset -c "$core" "$bin" -f "$frames" "$@" "$clip" "$out/out.ivf" 2>&1 |
            grep '^qvenc: .* frames, ')
        end=$(date +%s.%N)
        times+=("$(echo "$end - $start" | bc)")
    done
    local median
    median=$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(( (rounds + 1) / 2 ))p")
    echo "$line" | awk -v n="$name" -v t="$median" '{
        for (i = 1; i <= NF; ++i) { if ($i == "bytes:") b = $(i - 1); if ($i == "Y") y = $(i + 1) }
        printf "| %s | %.2f | %s | %s |\n", n, $2 / t, b, y }'
}

echo "| qvenc, ${frames} pictures 1280x720, CPU $core | fps | bytes | PSNR Y |"
echo "|---|---|---|---|"
for rate in "-Q 8" "-b 3000000" "-b 1000000"; do
    # shellcheck disable=SC2086
    run_case "default $rate" "$qvenc" $rate
    # shellcheck disable=SC2086
    run_case "--exhaustive $rate" "$qvenc" --exhaustive $rate
    if [ -n "$baseline" ]; then
        # shellcheck disable=SC2086
        run_case "baseline $rate" "$baseline" $rate
    fi
done
