#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for one minute on top of seeds
# made from the stream corpus and the samples, and of the inputs of earlier
# findings (fuzz/regressions/<target>/). Any crash, sanitizer report, leak,
# hang or broken check is a finding and fails the step; its input is left in
# build/fuzz/run/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${QV_FUZZ_SECONDS:-60}
cmake --preset fuzz --fresh >/dev/null
cmake --build --preset fuzz -j8

bin=build/fuzz/fuzz
run=build/fuzz/run
rm -rf "$run"
mkdir -p "$run/artifacts"

mapfile -t streams < <(find tests/streams samples -name '*.ivf' 2>/dev/null | sort)
targets=(fuzz_context fuzz_plugin)
for target in "${targets[@]}"; do
  [ -x "$bin/$target" ] || { echo "fuzz: $bin/$target was not built"; exit 1; }
  mkdir -p "$run/seeds/$target" "$run/corpus/$target"
done
"$bin/fuzz_seeds" "$run/seeds/fuzz_context" "$run/seeds/fuzz_plugin" "${streams[@]}"

pids=()
for target in "${targets[@]}"; do
  regressions=()
  [ -d "fuzz/regressions/$target" ] && regressions=("fuzz/regressions/$target")
  "$bin/$target" -max_total_time="$seconds" -dict=fuzz/quorvane.dict -max_len=65536 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$run/artifacts/$target-" \
    "$run/corpus/$target" "$run/seeds/$target" "${regressions[@]}" \
    >"$run/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "fuzz: ${targets[$i]} found a problem:"
    tail -n 60 "$run/${targets[$i]}.log"
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)|#[0-9]+.*DONE' \
    "$run/${targets[$i]}.log" | sed "s/^/${targets[$i]}: /" || true
done
if [ -n "$(ls -A "$run/artifacts")" ]; then
  echo "fuzz: findings in $run/artifacts:"
  ls -l "$run/artifacts"
  failed=1
fi
exit $failed
