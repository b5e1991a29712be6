// The stream encoder: one picture size, pictures in, compressed frames out.
// Its reconstruction of every picture is, bit for bit, what the decoder
// produces from the frame, because it is built with the decoder's own
// dequantisation, inverse DCT and motion compensation on the decoder's plane
// layout, with the same two-buffer reference handling.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decoder/DecodeInstance.h"
#include "decoder/PictureHeader.h"
#include "tools/common/Y4m.h"
#include "tools/qvenc/BitSink.h"
#include "tools/qvenc/BorderedPicture.h"
#include "tools/qvenc/RateControl.h"
#include "tools/qvenc/SyntaxStats.h"

namespace qv {

struct MacroblockContext;

struct EncoderConfig {
    int quant = 8;        // fixed quantiser 1..31, or the first one under rate control
    int64_t bitrate = 0;  // target bits per second; 0 for a fixed quantiser
    uint32_t rate = 30;   // frame rate numerator
    uint32_t scale = 1;   // frame rate denominator
    int keyint = 0;       // a key frame every keyint pictures; 0: only the first
    int disposable = 0;   // every N-th inter picture after a key frame is disposable
    int version = 0;      // 0: H.263 escape, 1: the two-layout escape
    bool use_4v = true;
    bool use_skip = true;
    bool use_intra_mb = true;  // INTRA macroblocks in inter pictures
    int stuffing = 0;          // a stuffing code before every N-th macroblock
    bool dquant_sweep = false;  // swing the quantiser 1..31 by DQUANT (test content)
    int extra_info = 0;         // extra-information bytes in every picture header
};

// Checks a configuration; false with a reason.
bool ValidateConfig(const EncoderConfig& config, std::string* error);

// Picture types are the decoder's, as coded in the header (kPictureIntra to
// kPictureEmpty, decoder/PictureHeader.h); kTypeAuto leaves the choice to
// the encoder.
constexpr int kTypeAuto = -1;

struct FrameResult {
    int type = 0;
    int quant = 0;  // picture quantiser from the header
    int64_t bits = 0;
    double psnr[3] = {0, 0, 0};  // Y, U, V against the source, visible area
};

class Encoder {
public:
    Encoder(const EncoderConfig& config, int width, int height);

    // Encodes the next picture. `type` kTypeAuto follows the key-frame and
    // disposable patterns; kPictureEmpty needs two pictures coded before it.
    void EncodeFrame(const YuvPicture& picture, std::vector<uint8_t>* frame,
                     FrameResult* result, int type = kTypeAuto);

    // The reconstruction of the last frame, in the decoder's plane layout.
    const BorderedPicture& reconstruction() const { return buffers_[last_]; }
    const SyntaxStats& stats() const { return stats_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Continues the temporal reference of another encoder (a size change).
    void set_frame_number(int n) { frame_number_ = n; }
    int frame_number() const { return frame_number_; }

private:
    int ChooseType(int requested);
    void CodeIntraPicture(int quant, BitSink* out);
    void CodeInterPicture(int quant, BitSink* out);
    MacroblockContext PictureContext(BorderedPicture* reference);
    template <typename CodeMacroblock>
    void CodeMacroblocks(MacroblockContext ctx, int quant, bool inter_picture, BitSink* out,
                         CodeMacroblock code);
    int DesiredQuant(int row, int current, int64_t bits_so_far);
    void PutStuffing(bool inter_picture, BitSink* out);

    EncoderConfig config_;
    int width_;
    int height_;
    int mb_cols_;
    int mb_rows_;
    BorderedPicture source_;
    BorderedPicture buffers_[2];
    int cur_ = 0;   // buffer the next picture is coded into
    int last_ = 0;  // buffer holding the last reconstruction
    int coded_pictures_ = 0;
    int frame_number_ = 0;
    int since_key_ = 0;  // pictures since the last key frame
    std::vector<int16_t> mb_type_;
    std::vector<macroblockvec_t> mb_vectors_;
    std::unique_ptr<RateControl> rate_control_;
    int macroblocks_coded_ = 0;  // for the stuffing pattern
    bool sweep_up_ = true;
    bool sweep_held_ = false;
    SyntaxStats stats_;
};

// PSNR of one plane's visible area; 99 for identical planes.
double PlanePsnr(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int width,
                 int height);

}  // namespace qv
