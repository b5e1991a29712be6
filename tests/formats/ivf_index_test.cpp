/*
 * Fills one index with six entries and checks which key frame it finds at or before, and at or
 * after, a timestamp.
 */
#include <gtest/gtest.h>

#include "formats/IvfIndex.h"

TEST(IvfIndex, FindsKeyFramesAroundATimestamp) {
    qv::IvfIndex index;
    const bool keys[] = {true, false, false, true, false, true};
    // Offsets are 100 apart and timestamps 10 apart, so the key frames 0, 3 and 5 lie at 0, 30 and
    // 50.
    for (size_t n = 0; n < 6; ++n)
        index.Add(n, qv::IvfFrameEntry{100 * n, 10 * n, 5, keys[n]});
    index.Add(9, qv::IvfFrameEntry{});  // beyond a gap: ignored
    index.Add(2, qv::IvfFrameEntry{});  // already known: ignored
    ASSERT_EQ(index.size(), 6u);
    EXPECT_EQ(index[2].offset, 200u);
    struct {
        uint64_t timestamp;
        size_t before;
        bool has_after;
        size_t after;
    } const cases[] = {{0, 0, true, 0},  {5, 0, true, 3},  {29, 0, true, 3}, {30, 3, true, 3},
                       {49, 3, true, 5}, {50, 5, true, 5}, {99, 5, false, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(index.KeyAtOrBefore(c.timestamp), c.before) << c.timestamp;
        size_t after = 0;
        EXPECT_EQ(index.KeyAtOrAfter(c.timestamp, &after), c.has_after) << c.timestamp;
        if (c.has_after) {
            EXPECT_EQ(after, c.after) << c.timestamp;
        }
    }
    // The last entry is at 50, and that stamp itself does not count as reached.
    EXPECT_TRUE(index.Reaches(49));
    EXPECT_FALSE(index.Reaches(50));
}
