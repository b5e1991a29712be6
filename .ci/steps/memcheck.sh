#!/usr/bin/env bash
# qvdec decoding every sample under valgrind's memcheck, once through the
# decoder core and once through the plug-in: no memory error and no leak of
# any kind, or the step fails.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset native >/dev/null
cmake --build --preset native -j8 --target qvdec plumeviddec_quorvane
qvdec=build/native/tools/qvdec/qvdec

mapfile -t samples < <(find samples -name '*.ivf' | sort)
[ ${#samples[@]} -gt 0 ] || { echo "memcheck: no samples/*.ivf"; exit 1; }

log=build/native/memcheck
mkdir -p "$log"
for sample in "${samples[@]}"; do
  for path in core plugin; do
    extra=()
    [ "$path" = plugin ] && extra=(--plugin)
    name="$log/$(basename "$sample" .ivf)-$path.txt"
    valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
      --errors-for-leak-kinds=all --track-origins=yes --log-file="$name" \
      "$qvdec" "${extra[@]}" --muxer md5 -q "$sample" >/dev/null
    echo "memcheck $sample ($path): $(grep -E 'ERROR SUMMARY' "$name" | sed 's/==[0-9]*== //')"
    grep -E 'in use at exit|total heap usage' "$name" | sed 's/==[0-9]*== /    /'
  done
done
