#!/usr/bin/env bash
# Builds the thread test under ThreadSanitizer and runs every test with the
# ctest label `threads`: several components decoding on several threads at
# once must give no report.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset tsan --fresh >/dev/null
cmake --build --preset tsan -j8 --target threads_test
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset tsan
