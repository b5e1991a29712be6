// MP4 files made by hand for the readers' tests (so that they meet a file no
// code of ours writes for users): one video track of sample
// entry QVH3 (and, if asked, an audio track before it), the frames in mdat,
// the sample tables in moov, with the variants the reader must handle.
#pragma once

#include <cstdint>
#include <vector>

namespace qvtest {

struct Mp4FixtureOptions {
    bool moov_first = false;       // moov before mdat (else after)
    bool large_mdat = false;       // mdat with a 64-bit size
    bool co64 = false;             // chunk offsets as 64-bit numbers
    bool edit_list = false;        // an edts/elst the reader ignores
    bool audio_track_first = false;  // a sound track of other samples ahead
    uint32_t samples_per_chunk = 3;
    uint32_t timescale = 90000;
    uint32_t delta = 3000;         // per sample
};

// `keys` marks the samples stss lists (all of them are key frames when it
// is empty); `width` x `height` go into the sample entry.
std::vector<uint8_t> MakeMp4(const std::vector<std::vector<uint8_t>>& frames,
                             const std::vector<bool>& keys, int width, int height,
                             const Mp4FixtureOptions& options = {});

// The same for the GStreamer tests: all frames in one chunk, mdat before
// moov, one time unit of 1 / rate seconds, `scale` units a frame.
struct Mp4Frame {
    std::vector<uint8_t> bytes;
    bool key = false;
};
std::vector<uint8_t> MakeMp4(int width, int height, uint32_t rate, uint32_t scale,
                             const std::vector<Mp4Frame>& frames);

}  // namespace qvtest
