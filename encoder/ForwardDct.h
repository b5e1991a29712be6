// Forward 8x8 DCT in integer arithmetic, the transform whose inverse the
// decoder's fixed-point IDCT computes:
//   F(v,u) = 1/4 C(u) C(v) sum_y sum_x f(y,x) cos((2x+1)u pi/16) cos((2y+1)v pi/16)
// with C(0) = 1/sqrt(2). Integer-only so that every platform produces the same
// coefficients (and so the same streams) from the same pictures.
#pragma once

#include <cstdint>

namespace qvenc {

// `in`: 8 rows of 8 values (row r at in + r * stride); `out`: 64 coefficients
// in raster order (8 * v + u), rounded to the nearest integer.
void ForwardDct8x8(const int16_t* in, int stride, int32_t out[64]);

}  // namespace qvenc
