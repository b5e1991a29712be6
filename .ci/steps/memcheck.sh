#!/usr/bin/env bash
# Every sample decoded under valgrind's memcheck: through the loaded plug-in
# by the IVF test host (tests/host/IvfHost.cpp), and by qvdec through the
# decoder core and through the plug-in when this tree has qvdec. No memory
# error and no leak of any kind, or the step fails.
set -euo pipefail
cd "$(dirname "$0")/../.."

have_qvdec=0
[ -f tools/qvdec/CMakeLists.txt ] && have_qvdec=1
targets=(plumeviddec_quorvane plugin_ivf_host)
[ $have_qvdec = 1 ] && targets+=(qvdec)

cmake --preset native >/dev/null
cmake --build --preset native --target "${targets[@]}"
plugin=build/native/plugin/libplumeviddec_quorvane.so
host=build/native/tests/host/plugin_ivf_host
qvdec=build/native/tools/qvdec/qvdec

mapfile -t samples < <(find samples -name '*.ivf' | sort)
[ ${#samples[@]} -gt 0 ] || { echo "memcheck: no samples/*.ivf"; exit 1; }

log=build/native/memcheck
mkdir -p "$log"
memcheck() {
  local name=$1
  shift
  local status=0
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all --track-origins=yes --log-file="$log/$name.txt" "$@" \
    >/dev/null || status=$?
  if [ $status -ne 0 ]; then
    echo "memcheck $name: failed with status $status"
    tail -n 60 "$log/$name.txt"
    exit 1
  fi
  echo "memcheck $name: $(grep -E 'ERROR SUMMARY' "$log/$name.txt" | sed 's/==[0-9]*== //')"
  grep -E 'in use at exit|total heap usage' "$log/$name.txt" | sed 's/==[0-9]*== /    /'
}

for sample in "${samples[@]}"; do
  stem=$(basename "$sample" .ivf)
  memcheck "$stem-ivf-host" "$host" "$plugin" "$sample"
  if [ $have_qvdec = 1 ]; then
    memcheck "$stem-qvdec-core" "$qvdec" --muxer md5 -q "$sample"
    memcheck "$stem-qvdec-plugin" "$qvdec" --plugin --muxer md5 -q "$sample"
  fi
done
[ $have_qvdec = 1 ] || echo "memcheck: qvdec is not in this tree; skipped"
