// Synthetic test pictures, computed from integers only so that every
// platform produces the same pictures (and so the same streams).
//
// A smooth value-noise texture is sampled at half-sample resolution and moved
// by whole half samples per picture, so motion is exact at half-sample
// precision. Patterns:
//   kDrift: the whole picture drifts slowly; a square of fresh noise moves
//     across it, which no prediction can follow (intra macroblocks). The
//     noise always covers luma, and U or V or both or neither by picture;
//     chroma is flat elsewhere.
//   kHorizontalBands: bands of 16 rows move sideways, alternately by +16 and
//     -15.5 samples per picture: vectors at both range limits, and neighbours
//     whose difference wraps.
//   kVerticalBands: bands of 16 columns move up and down the same way.
//   kFlat: a uniform mid-grey picture with a bright spot (level 128 DC).
#pragma once

#include "formats/Y4m.h"

namespace qv {

enum class SyntheticPattern { kDrift, kHorizontalBands, kVerticalBands, kFlat };

struct SyntheticScene {
    SyntheticPattern pattern = SyntheticPattern::kDrift;
    int width = 64;
    int height = 64;
    unsigned seed = 1;
};

// Picture number `frame` of the scene.
void MakeSyntheticPicture(const SyntheticScene& scene, int frame, YuvPicture* picture);

}  // namespace qv
