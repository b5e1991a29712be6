#!/usr/bin/env bash
# Our guest instruction counts on the 32-bit target (qemu-arm with the
# insn_count plug-in) against the stored figures; see bench/arm/check.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash bench/arm/check.sh
