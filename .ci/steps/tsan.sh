#!/usr/bin/env bash
# The tsan workflow: everything built under ThreadSanitizer, then every test
# with the ctest label `threads` (several components decoding on several
# threads at once) must give no report.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --workflow --preset tsan --fresh
