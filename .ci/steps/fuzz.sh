#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for one minute on top of seeds
# made from the stream corpus, the samples and the fuzzers' own small
# streams (fuzz/streams/), of the kept corpus (fuzz/corpus/<target>/) and of
# the inputs of earlier findings (fuzz/regressions/<target>/). Then every
# input the run ended with is run once more with QV_FUZZ_CHECK_RESET=1, on
# the kept decoder and on a fresh one, which must agree. Any crash,
# sanitizer report, leak, hang or broken check is a finding and fails the
# step; its input is left in build/fuzz/run/artifacts/. The container
# readers' targets run on their kept corpus for half a minute each.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${QV_FUZZ_SECONDS:-60}
# ASan hands the memory its allocator frees back to the system every five
# seconds by default, and the targets then fault the same pages in again;
# keeping it changes nothing ASan detects. Options given by the caller come
# after, and win.
export ASAN_OPTIONS="allocator_release_to_os_interval_ms=-1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
cmake --preset fuzz --fresh >/dev/null
cmake --build --preset fuzz

bin=build/fuzz/fuzz
run=build/fuzz/run
rm -rf "$run"
mkdir -p "$run/artifacts"

mapfile -t streams < <(find tests/streams samples fuzz/streams -name '*.ivf' 2>/dev/null | sort)
targets=(fuzz_context fuzz_plugin fuzz_host_calls)
# The container readers: seeds only from their kept corpus, a shorter run
# (their inputs are small and quick), no reset check (they keep no state).
containers=(fuzz_avi fuzz_mp4 fuzz_matroska)
container_seconds=${QV_FUZZ_CONTAINER_SECONDS:-30}
for target in "${targets[@]}" "${containers[@]}"; do
  [ -x "$bin/$target" ] || { echo "fuzz: $bin/$target was not built"; exit 1; }
  mkdir -p "$run/seeds/$target" "$run/corpus/$target"
done
"$bin/fuzz_seeds" "$run/seeds/fuzz_context" "$run/seeds/fuzz_plugin" "$run/seeds/fuzz_host_calls" \
  "${streams[@]}"

# Seed folders of a target beyond the generated ones: kept corpus and
# regressions, where the tree has them.
extra_inputs() {
  local dir
  for dir in "fuzz/corpus/$1" "fuzz/regressions/$1"; do
    [ -d "$dir" ] && echo "$dir"
  done
  return 0
}

# Fuzzing, then the reset check over everything the run ended with.
fuzz_target() {
  local target=$1
  local -a extra
  mapfile -t extra < <(extra_inputs "$target")
  "$bin/$target" -max_total_time="$seconds" -dict=fuzz/quorvane.dict -max_len=65536 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$run/artifacts/$target-" \
    "$run/corpus/$target" "$run/seeds/$target" "${extra[@]}" \
    >"$run/$target.log" 2>&1 || return 1
  QV_FUZZ_CHECK_RESET=1 "$bin/$target" -runs=0 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$run/artifacts/$target-reset-" \
    "$run/corpus/$target" "$run/seeds/$target" "${extra[@]}" \
    >"$run/$target.reset.log" 2>&1 || { cat "$run/$target.reset.log" >>"$run/$target.log"; return 1; }
  echo "reset check: $(grep -Eo 'Done [0-9]+ runs' "$run/$target.reset.log"), kept and fresh agree" \
    >>"$run/$target.log"
}

fuzz_container() {
  local target=$1
  local -a extra
  mapfile -t extra < <(extra_inputs "$target")
  "$bin/$target" -max_total_time="$container_seconds" -max_len=16384 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$run/artifacts/$target-" \
    "$run/corpus/$target" "${extra[@]}" >"$run/$target.log" 2>&1
}

pids=()
for target in "${targets[@]}"; do
  fuzz_target "$target" &
  pids+=($!)
done
for target in "${containers[@]}"; do
  fuzz_container "$target" &
  pids+=($!)
done
targets+=("${containers[@]}")

failed=0
for i in "${!targets[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "fuzz: ${targets[$i]} found a problem:"
    tail -n 60 "$run/${targets[$i]}.log"
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb|reset check)|#[0-9]+.*DONE' \
    "$run/${targets[$i]}.log" | sed "s/^/${targets[$i]}: /" || true
done
if [ -n "$(ls -A "$run/artifacts")" ]; then
  echo "fuzz: findings in $run/artifacts:"
  ls -l "$run/artifacts"
  failed=1
fi
exit $failed
