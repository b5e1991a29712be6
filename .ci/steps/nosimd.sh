#!/usr/bin/env bash
# The C-only build (QV_WITH_SIMD=OFF): built without the GStreamer plug-in
# and the benchmarks, which do not depend on it, and its whole test suite
# run natively. Its core libraries must hold no SIMD unit.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --workflow --preset nosimd --fresh
units=$(for lib in build/nosimd/decoder/libqv_decoder.a build/nosimd/color/libqv_color.a; do
  ar t "$lib"
done)
simd=$(grep -E '(Sse2|Sse41|Avx2|Neon|X86|Arm)\.cpp\.o$' <<<"$units" || true)
if [ -n "$simd" ]; then
  echo "nosimd: the C-only build holds SIMD units:"
  echo "$simd"
  exit 1
fi
echo "nosimd: $(wc -l <<<"$units") units in the decoder and colour libraries, none of them SIMD"
