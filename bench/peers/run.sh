#!/usr/bin/env bash
# Installs what qv_peers needs (when missing), builds it, makes the media
# (media.sh) and runs it on one core:
#   bash bench/peers/run.sh [--rounds N] [--seconds S]
# Environment: QV_PEERS_CORE (the CPU to run on; default the last one).
# The media and the report go to build/native/peers/.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash bench/peers/media.sh
out=$PWD/build/native/peers
peers=$PWD/build/native/bench/peers/qv_peers
manifest=$out/manifest.txt
core=${QV_PEERS_CORE:-$(( $(nproc) - 1 ))}
taskset -c "$core" "$peers" "$manifest" "$@" | tee "$out/report.md"
