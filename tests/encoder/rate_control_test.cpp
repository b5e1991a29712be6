/*
 * Tests how the encoder steers its quantiser towards a target bit rate. The first tests drive the
 * controller by hand: a picture is started, which yields its quantiser and budget, rows may ask
 * for corrections, and ending it reports the bits spent, which affects the next picture. The last
 * test encodes a real clip at several targets and measures the resulting rate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder/Encoder.h"
#include "encoder/RateControl.h"
#include "tools/qvenc/Corpus.h"
#include "tools/qvenc/YuvView.h"

namespace {

TEST(RateControl, PictureQuantiserFollowsTheBudget) {
    // 300 kbit/s at 30 pictures per second: 10000 bits per picture.
    struct Case {
        int64_t bits;   // spent on an inter picture coded at quantiser 10
        int next_quant; // for the next inter picture
    };
    const Case cases[] = {
        {10000, 10}, {20000, 12}, {12000, 11}, {8000, 9}, {4000, 8},
    };
    for (const Case& c : cases) {
        // A new controller for each case, so that only the one reported picture influences the
        // next quantiser.
        qvenc::RateControl rc(300000, 30, 1, 10, 18);
        ASSERT_EQ(rc.StartPicture(false), 10);
        EXPECT_EQ(rc.picture_budget(), 10000);
        rc.EndPicture(c.bits);
        // Twice the budget raises the quantiser from 10 to 12, and two fifths of it lowers it to
        // 8.
        EXPECT_EQ(rc.StartPicture(false), c.next_quant) << c.bits << " bits";
    }
}

TEST(RateControl, RowQuantiserCorrectsWithinThePicture) {
    qvenc::RateControl rc(300000, 30, 1, 10, 10);
    ASSERT_EQ(rc.StartPicture(false), 10);
    // After 5 of 10 rows the picture should have spent 5000 bits.
    const std::pair<int64_t, int> cases[] = {
        {5000, 10}, {6500, 11}, {8000, 12}, {3000, 9},
    };
    // The second argument is the total spent so far in the picture: 1500 bits above the expected
    // 5000 raise the quantiser by 1, 3000 above raise it by 2.
    for (auto [spent, quant] : cases)
        EXPECT_EQ(rc.RowQuant(5, spent), quant) << spent;
    // Before the first row is coded there is nothing to correct, so the picture's quantiser stands
    // whatever the spent value.
    EXPECT_EQ(rc.RowQuant(0, 99999), 10);
}

TEST(RateControl, OverspendingIsPaidBack) {
    qvenc::RateControl rc(300000, 30, 1, 10, 10);
    rc.StartPicture(true);
    EXPECT_EQ(rc.picture_budget(), 4 * 10000);  // intra pictures get several budgets
    // The intra picture uses 80000 bits more than its budget of 40000. The next budget must
    // shrink, but not below a quarter of the normal one, 2500 bits.
    rc.EndPicture(120000);
    rc.StartPicture(false);
    EXPECT_LT(rc.picture_budget(), 10000);
    EXPECT_GE(rc.picture_budget(), 10000 / 4);
}

TEST(RateControl, EncoderLandsNearItsTarget) {
    std::vector<qv::YuvPicture> pictures;
    std::string error;
    qv::PictureSource source;
    source.clip = "coffee_176x144.y4m";
    ASSERT_TRUE(qv::LoadPictures(source, 20, QV_MEDIA_DIR, &pictures, &error)) << error;
    for (int64_t target : {60000, 150000, 400000}) {
        qvenc::EncoderConfig config;
        config.bitrate = target;
        qvenc::Encoder encoder(config, 176, 144);
        int64_t bits = 0;
        for (const qv::YuvPicture& p : pictures) {
            std::vector<uint8_t> frame;
            qvenc::FrameResult result;
            encoder.EncodeFrame(qv::ViewOf(p), &frame, &result);
            bits += result.bits;
        }
        // Scales the total to one second at 30 pictures per second. With 20 pictures, a target of
        // 150000 corresponds to 100000 bits in all.
        const int64_t achieved = bits * 30 / static_cast<int64_t>(pictures.size());
        EXPECT_GT(achieved, target * 8 / 10) << target;
        EXPECT_LT(achieved, target * 12 / 10) << target;
    }
}

}  // namespace
