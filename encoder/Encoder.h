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
#include "encoder/BitSink.h"
#include "encoder/BorderedPicture.h"
#include "encoder/MacroblockCoder.h"
#include "encoder/MeDsp.h"
#include "encoder/PictureView.h"
#include "encoder/RateControl.h"
#include "encoder/StreamEncoder.h"
#include "encoder/SyntaxStats.h"

namespace qvenc {

struct MacroblockContext;

// What one thread codes macroblocks with.
struct MacroblockScratch {
    MacroblockCandidate best;
    MacroblockCandidate trial;
};

constexpr int kMaxThreads = 64;

class Encoder {
public:
    Encoder(const EncoderConfig& config, int width, int height);

    // Encodes the next picture. `type` kTypeAuto follows the key-frame and
    // disposable patterns; kTypeEmpty needs two pictures coded before it.
    void EncodeFrame(const PictureView& picture, std::vector<uint8_t>* frame, FrameResult* result,
                     int type = kTypeAuto);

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
    template <typename CodeMacroblock>
    void CodeMacroblocksInWaves(MacroblockContext ctx, int quant, bool inter_picture,
                                BitSink* out, CodeMacroblock code);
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
    std::vector<macroblockvec_t> previous_vectors_;  // of the last inter picture
    bool have_previous_vectors_ = false;
    MeDsp me_dsp_;
    std::vector<MacroblockScratch> scratch_;  // one per thread
    std::vector<BitSink> mb_bits_;            // the wavefront's bits, raster order
    std::unique_ptr<RateControl> rate_control_;
    int macroblocks_coded_ = 0;  // for the stuffing pattern
    bool sweep_up_ = true;
    bool sweep_held_ = false;
    SyntaxStats stats_;
};

// PSNR of one plane's visible area; 99 for identical planes.
double PlanePsnr(const uint8_t* a, ptrdiff_t a_stride, const uint8_t* b, int b_stride, int width,
                 int height);

}  // namespace qvenc
