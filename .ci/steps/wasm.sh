#!/usr/bin/env bash
# The WebAssembly modules, checkasm of their SIMD128 kernels under Node and
# the player page's tests in headless Chromium (the wasm workflow), with the
# test driver installed from tests/web/package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/../.."
npm ci --prefix tests/web --no-audit --no-fund
cmake --workflow --preset wasm --fresh
