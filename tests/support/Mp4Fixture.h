// A minimal MP4 file of our stream for tests: one video track with the
// sample entry QVH3, all frames in one chunk before the movie box. Made by
// hand so that MP4/QuickTime readers are tested against a file no code of
// ours writes for users.
#pragma once

#include <cstdint>
#include <vector>

namespace qvtest {

struct Mp4Frame {
    std::vector<uint8_t> bytes;
    bool key = false;
};

// width x height pictures at rate / scale frames a second.
std::vector<uint8_t> MakeMp4(int width, int height, uint32_t rate, uint32_t scale,
                             const std::vector<Mp4Frame>& frames);

}  // namespace qvtest
