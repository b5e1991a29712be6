// The encoder as an application uses it (qvenc, a GStreamer element): open
// with the settings, hand it pictures one by one and take a frame for each,
// flush at the end, close. Everything else in this folder is internal.
//
//     qvenc::EncoderConfig config;          // qvenc's defaults
//     config.bitrate = 500000;              // or config.quant = 12
//     std::string error;
//     auto encoder = qvenc::StreamEncoder::Open(config, 1280, 720, &error);
//     qvenc::EncodedFrame frame;
//     while (next picture)
//         encoder->Encode(view, &frame);    // frame.bytes is one IVF frame
//     while (encoder->Flush(&frame)) ...    // nothing is held back today
//     encoder->Close();
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decoder/PictureHeader.h"
#include "encoder/PictureView.h"

namespace qvenc {

// The largest picture width and height the encoder opens for.
constexpr int kMaxDimension = 4096;

// The settings; the defaults are qvenc's.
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
    bool use_intra_mb = true;   // INTRA macroblocks in inter pictures
    int stuffing = 0;           // a stuffing code before every N-th macroblock
    bool dquant_sweep = false;  // swing the quantiser 1..31 by DQUANT (test content)
    int extra_info = 0;         // extra-information bytes in every picture header
    // Every vector of the range searched for every macroblock (the
    // conformance corpus's way, about twice as slow) instead of the
    // predictive search.
    bool exhaustive = false;
    // Threads coding the macroblocks of a picture in a wavefront, each row
    // two macroblocks behind the one above, at a fixed quantiser (rate
    // control and the quantiser sweep choose each quantiser from the bits
    // before it, so they code on one thread). 1..64; the stream is the same
    // for every count.
    int threads = 1;
};

// Checks a configuration; false with a reason.
bool ValidateConfig(const EncoderConfig& config, std::string* error);

// Picture types as coded in the header, the decoder's own values, and
// kTypeAuto for the encoder's choice.
enum EPictureType : int {
    kTypeIntra = kPictureIntra,
    kTypeInter = kPictureInter,
    kTypeDisposable = kPictureDisposable,
    kTypeEmpty = kPictureEmpty,  // header only: no macroblocks
    kTypeAuto = -1,
};

struct FrameResult {
    int type = 0;
    int quant = 0;  // picture quantiser from the header
    int64_t bits = 0;
    double psnr[3] = {0, 0, 0};  // Y, U, V against the source, visible area
};

struct EncodedFrame {
    std::vector<uint8_t> bytes;  // one compressed frame
    FrameResult result;
};

class Encoder;
struct SyntaxStats;

class StreamEncoder {
public:
    // An encoder for width x height pictures (1..kMaxDimension each way);
    // null, with the reason in *error, when the settings are refused.
    static std::unique_ptr<StreamEncoder> Open(const EncoderConfig& config, int width, int height,
                                               std::string* error);
    ~StreamEncoder();
    StreamEncoder(const StreamEncoder&) = delete;
    StreamEncoder& operator=(const StreamEncoder&) = delete;

    // Encodes the next picture (of the opened size) into *frame. `type`
    // kTypeAuto follows the key-frame interval; kTypeIntra asks for a key
    // frame now. False, with *frame untouched, for a picture of another size,
    // a missing plane, a stride shorter than its plane's width, an unknown
    // type, or after Close.
    bool Encode(const PictureView& picture, EncodedFrame* frame, int type = kTypeAuto);
    // Gives a frame still held back and true, or false when none is left.
    // Every picture is coded as it comes, so nothing is ever held back; the
    // call is the end of a stream all the same.
    bool Flush(EncodedFrame* frame);
    // Frees the encoder's pictures; Encode refuses afterwards.
    void Close();

    // The decoded picture of the last frame, as a decoder makes it, its
    // planes readable over the padded size (valid until the next Encode;
    // empty after Close).
    PictureView reconstruction() const;
    // The syntax elements written so far (until Close).
    const SyntaxStats& stats() const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    StreamEncoder(const EncoderConfig& config, int width, int height);

    std::unique_ptr<Encoder> encoder_;
    int width_;
    int height_;
};

}  // namespace qvenc
