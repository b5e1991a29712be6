/*
 * Codes one picture at a time: the type is chosen, the source loaded, a quantiser picked, the
 * header written, and then the macroblocks are coded in raster order into one bit sink. Both
 * picture kinds share the same walk and differ in the callable that codes a macroblock. Two
 * picture buffers alternate between target and reference, so the swap after each picture must
 * match its type. The walk has a serial form, where the quantiser may change along the way, and a
 * threaded form for a fixed quantiser. Counters for stuffing and the sweep run on from picture to
 * picture.
 */
#include "encoder/Encoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <thread>

#include "decoder/CodeTables.h"
#include "encoder/CodeBooks.h"
#include "encoder/MacroblockCoder.h"
#include "encoder/ModeDecision.h"
#include "encoder/MotionSearch.h"
#include "encoder/PictureHeaderWriter.h"
#include "framework/CpuFeatures.h"

namespace qvenc {

// Reports the first check that fails; on success *error keeps its old value.
bool ValidateConfig(const EncoderConfig& c, std::string* error) {
    if (c.quant < 1 || c.quant > 31)
        *error = "quantiser must lie in 1..31";
    else if (c.bitrate < 0)
        *error = "bitrate must not be negative";
    else if (c.rate == 0 || c.scale == 0)
        *error = "frame rate must be positive";
    else if (c.keyint < 0 || c.disposable < 0 || c.stuffing < 0)
        *error = "intervals must not be negative";
    else if (c.version != 0 && c.version != 1)
        *error = "escape version must be 0 or 1";
    else if (c.extra_info < 0 || c.extra_info > 64)
        *error = "extra information must be 0..64 bytes";
    else if (c.dquant_sweep && c.bitrate > 0)
        *error = "the quantiser sweep and rate control exclude each other";
    else if (c.threads < 1 || c.threads > kMaxThreads)
        *error = "threads must lie in 1..64";
    else
        return true;
    return false;
}

// Each plane has its own stride, so a padded reconstruction can be compared with an unpadded
// source over the visible area.
double PlanePsnr(const uint8_t* a, ptrdiff_t a_stride, const uint8_t* b, int b_stride, int width,
                 int height) {
    int64_t sse = 0;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            int d = a[static_cast<ptrdiff_t>(row) * a_stride + col] -
                    b[static_cast<ptrdiff_t>(row) * b_stride + col];
            sse += d * d;
        }
    // Identical planes would divide by zero below. For comparison, a mean squared error of 1 gives
    // about 48.1 dB.
    if (sse == 0)
        return 99.0;
    double mse = static_cast<double>(sse) / (static_cast<double>(width) * height);
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

Encoder::Encoder(const EncoderConfig& config, int width, int height)
    : config_(config), width_(width), height_(height) {
    source_.Allocate(width, height);
    buffers_[0].Allocate(width, height);
    buffers_[1].Allocate(width, height);
    // Counted from the padded size, so a partly visible macroblock at the right or bottom edge is
    // coded whole.
    mb_cols_ = source_.padded_width() / 16;
    mb_rows_ = source_.padded_height() / 16;
    mb_type_.assign(static_cast<size_t>(mb_cols_) * mb_rows_, 0);
    mb_vectors_.assign(mb_type_.size(), macroblockvec_t{});
    previous_vectors_.assign(mb_type_.size(), macroblockvec_t{});
    MeDspInit(&me_dsp_, GetCpuFeatures());
    scratch_.resize(static_cast<size_t>(config.threads));
    if (config.bitrate > 0)
        rate_control_ = std::make_unique<RateControl>(config.bitrate, config.rate, config.scale,
                                                      config.quant, mb_rows_);
}

// The first picture is intra whatever was asked for, since nothing exists to predict from. An
// empty picture shows what a buffer already holds, so it is refused until both buffers have been
// filled, which takes two pictures.
int Encoder::ChooseType(int requested) {
    if (requested == kPictureEmpty)
        return coded_pictures_ >= 2 ? kPictureEmpty : kPictureIntra;
    if (coded_pictures_ == 0)
        return kPictureIntra;
    if (requested != kTypeAuto)
        return requested;
    // since_key_ is 1 right after a key frame, so keyint 10 makes pictures 0, 10, 20 intra. This
    // test comes before the disposable one and wins when both match.
    if (config_.keyint > 0 && since_key_ >= config_.keyint)
        return kPictureIntra;
    // With disposable 3, the third and sixth pictures after a key frame are disposable.
    if (config_.disposable > 0 && since_key_ % config_.disposable == 0)
        return kPictureDisposable;
    return kPictureInter;
}

void Encoder::EncodeFrame(const PictureView& picture, std::vector<uint8_t>* frame,
                          FrameResult* result, int requested_type) {
    int type = ChooseType(requested_type);
    source_.Load(picture);
    // Needed before the header, which carries the picture's starting quantiser.
    int quant = rate_control_ ? rate_control_->StartPicture(type == kPictureIntra) : config_.quant;

    PictureHeaderFields header;
    header.version = config_.version;
    header.temporal_ref = frame_number_;
    header.width = width_;
    header.height = height_;
    header.type = type;
    header.quant = quant;
    // The cast keeps the low 8 bits: i = 5 gives 90 + 185 = 275, stored as 19.
    for (int i = 0; i < config_.extra_info; ++i)
        header.extra_info.push_back(static_cast<uint8_t>(0x5a + 37 * i));
    BitSink out;
    WritePictureHeader(header, &out);
    // The counters are found by adding to a base entry, so their order must follow the picture
    // types and size codes.
    ++stats_.element[kSynPictureIntra + type];
    ++stats_.element[kSynSizeCode0 + PictureSizeCode(width_, height_)];
    stats_.element[kSynExtraInfo] += static_cast<uint64_t>(config_.extra_info);

    // An empty picture matches neither branch: only its header is written, and buffers_[cur_]
    // keeps the picture it held, which becomes the reconstruction.
    if (type == kPictureIntra)
        CodeIntraPicture(quant, &out);
    else if (type == kPictureInter || type == kPictureDisposable)
        CodeInterPicture(quant, &out);

    // The same buffer roles as the decoder: the picture lands in cur_, which
    // becomes the reference unless the picture is disposable.
    last_ = cur_;
    // After a disposable picture cur_ stays, so the next picture overwrites it and predicts from
    // the same reference as before.
    if (type != kPictureDisposable)
        cur_ = 1 - cur_;
    *frame = out.bytes();
    // Rate control is charged for the whole frame, header included.
    if (rate_control_)
        rate_control_->EndPicture(static_cast<int64_t>(frame->size()) * 8);

    const BorderedPicture& recon = buffers_[last_];
    result->type = type;
    result->quant = quant;
    result->bits = static_cast<int64_t>(frame->size()) * 8;
    for (int p = 0; p < 3; ++p)
        result->psnr[p] = PlanePsnr(picture.planes[p], picture.strides[p], recon.origin(p),
                                    recon.stride(p), p == 0 ? width_ : picture.chroma_width(),
                                    p == 0 ? height_ : picture.chroma_height());
    ++frame_number_;
    ++coded_pictures_;
    since_key_ = type == kPictureIntra ? 1 : since_key_ + 1;
}

// Returns a target that may lie outside 1..31; StepTowards limits both the step and the result.
// The sweep's direction and hold flag outlive the picture, although the quantiser itself restarts
// from the picture's value.
int Encoder::DesiredQuant(int row, int current, int64_t bits_so_far) {
    if (config_.dquant_sweep) {
        // Up and down across the whole range in steps of 2 and 1, holding one
        // macroblock past each end so that DQUANT meets both clamps.
        int step = macroblocks_coded_ % 3 == 2 ? 1 : 2;
        // At 30 the sweep asks for 32 and gets 31; the next macroblock finds the hold used up,
        // turns round and steps down from 31. The low end mirrors this: 2 asks for 0 and gets 1,
        // then the sweep climbs.
        if (sweep_up_ && current >= 30) {
            if (!sweep_held_) {
                sweep_held_ = true;
                return current + 2;
            }
            sweep_up_ = false;
            sweep_held_ = false;
        } else if (!sweep_up_ && current <= 2) {
            if (!sweep_held_) {
                sweep_held_ = true;
                return current - 2;
            }
            sweep_up_ = true;
            sweep_held_ = false;
        }
        return sweep_up_ ? current + step : current - step;
    }
    if (rate_control_)
        return rate_control_->RowQuant(row, bits_so_far);
    return current;
}

void Encoder::PutStuffing(bool inter_picture, BitSink* out) {
    int n = config_.stuffing;
    // With n = 4, stuffing precedes macroblocks 3, 7, 11 and so on, counted from 0. The call must
    // therefore come before macroblocks_coded_ is raised for the macroblock that follows.
    if (n <= 0 || macroblocks_coded_ % n != n - 1)
        return;
    if (inter_picture) {
        out->Put(0, 1);  // COD, then MCBPC stuffing: the macroblock starts again
        VlcCode code = CodeBooks().mcbpc_inter.Get(kMcbpcInterStuffing);
        out->Put(code.code, code.length);
        ++stats_.mcbpc_inter[kMcbpcInterStuffing];
        ++stats_.element[kSynStuffingInter];
    } else {
        VlcCode code = CodeBooks().mcbpc_intra.Get(kMcbpcIntraStuffing);
        out->Put(code.code, code.length);
        ++stats_.mcbpc_intra[kMcbpcIntraStuffing];
        ++stats_.element[kSynStuffingIntra];
    }
}

// Fills in what holds for the whole picture; index, x, y and first_row are set per macroblock by
// the walk. An intra picture passes a null reference.
MacroblockContext Encoder::PictureContext(BorderedPicture* reference) {
    MacroblockContext ctx;
    ctx.source = &source_;
    ctx.current = &buffers_[cur_];
    ctx.reference = reference;
    ctx.mb_type = mb_type_.data();
    ctx.mb_vectors = mb_vectors_.data();
    // Null until an inter picture has been coded, so the first one has no earlier vectors to draw
    // on.
    ctx.previous_vectors = have_previous_vectors_ ? previous_vectors_.data() : nullptr;
    ctx.version = config_.version;
    return ctx;
}

// Walks the macroblocks in raster order: each one is coded by `code`, which
// gets its place, the quantiser in force and the step rate control asks for,
// and returns the candidate it chose.
template <typename CodeMacroblock>
void Encoder::CodeMacroblocks(MacroblockContext ctx, int quant, bool inter_picture, BitSink* out,
                              CodeMacroblock code) {
    // Rate control and the sweep choose each quantiser from the bits or quantiser left by the
    // macroblock before, which forces the serial walk.
    if (config_.threads > 1 && !rate_control_ && !config_.dquant_sweep) {
        CodeMacroblocksInWaves(ctx, quant, inter_picture, out, code);
        return;
    }
    MacroblockScratch* scratch = &scratch_[0];
    size_t start_bits = out->bits();
    int q = quant;
    for (int row = 0; row < mb_rows_; ++row)
        for (int col = 0; col < mb_cols_; ++col) {
            ctx.index = row * mb_cols_ + col;
            ctx.x = 16 * col;
            ctx.y = 16 * row;
            ctx.first_row = row == 0;
            // Bits spent on this picture's macroblocks so far, without the header.
            int64_t spent = static_cast<int64_t>(out->bits() - start_bits);
            QuantStep step = StepTowards(q, DesiredQuant(row, q, spent));
            PutStuffing(inter_picture, out);
            const MacroblockCandidate& chosen = code(ctx, q, step, scratch);
            out->Append(chosen.bits);
            stats_.Add(chosen.stats);
            // Taken from the candidate and not from the step: a skipped or four-vector macroblock
            // carries no DQUANT, so the old quantiser stays in force and the change is asked for
            // again at the next one.
            q = chosen.quant;
            ++macroblocks_coded_;
        }
}

// The same walk on config_.threads threads, at one quantiser: a macroblock
// waits for the one above to its right (the vector predictors and the search
// starts read the left, upper and upper-right neighbours, nothing else of
// the picture being coded), the chosen bits wait in mb_bits_ and join the
// picture in raster order, as the single walk writes them.
template <typename CodeMacroblock>
void Encoder::CodeMacroblocksInWaves(MacroblockContext ctx, int quant, bool inter_picture,
                                     BitSink* out, CodeMacroblock code) {
    // Equal arguments give field -1, so no macroblock writes a DQUANT.
    const QuantStep step = StepTowards(quant, quant);
    // A row is worked on by one thread, so threads beyond the row count would have nothing to do.
    const int threads = std::min(config_.threads, mb_rows_);
    mb_bits_.resize(static_cast<size_t>(mb_rows_) * mb_cols_);
    std::unique_ptr<std::atomic<int>[]> done(new std::atomic<int>[mb_rows_]);
    for (int row = 0; row < mb_rows_; ++row)
        done[row].store(0);
    std::atomic<int> next_row{0};
    std::vector<SyntaxStats> stats(static_cast<size_t>(threads));
    auto work = [&](int worker) {
        // Rows are handed out from the top down, so the row above always has a worker already and
        // the wait below is sure to end.
        for (int row; (row = next_row.fetch_add(1)) < mb_rows_;)
            for (int col = 0; col < mb_cols_; ++col) {
                // Columns 0 to col + 1 above must be finished. With 11 columns, column 4 waits for
                // 6, while column 10 waits for 11 because no twelfth exists.
                const int above = std::min(col + 2, mb_cols_);
                // The acquire load pairs with the release store below, making the types and
                // vectors written for the row above visible here.
                while (row > 0 && done[row - 1].load(std::memory_order_acquire) < above)
                    std::this_thread::yield();
                MacroblockContext at = ctx;
                at.index = row * mb_cols_ + col;
                at.x = 16 * col;
                at.y = 16 * row;
                at.first_row = row == 0;
                const MacroblockCandidate& chosen = code(at, quant, step, &scratch_[worker]);
                // The candidate lives in the worker's scratch and is overwritten by its next
                // macroblock, so the bits are copied out. Each index belongs to one worker, so no
                // lock is needed.
                mb_bits_[at.index] = chosen.bits;
                stats[worker].Add(chosen.stats);
                // Must stay last: once it is stored, the row below may read this macroblock's
                // results.
                done[row].store(col + 1, std::memory_order_release);
            }
    };
    std::vector<std::thread> pool;
    // The calling thread acts as worker 0, so one thread fewer is started.
    for (int worker = 1; worker < threads; ++worker)
        pool.emplace_back(work, worker);
    work(0);
    for (std::thread& t : pool)
        t.join();
    // Stuffing depends on the running macroblock count, so it is put in here, after the join, and
    // not by the workers.
    for (const BitSink& bits : mb_bits_) {
        PutStuffing(inter_picture, out);
        out->Append(bits);
        ++macroblocks_coded_;
    }
    for (const SyntaxStats& s : stats)
        stats_.Add(s);
}

void Encoder::CodeIntraPicture(int quant, BitSink* out) {
    CodeMacroblocks(PictureContext(nullptr), quant, false, out,
                    [&](const MacroblockContext& ctx, int q, QuantStep step,
                        MacroblockScratch* scratch) -> const MacroblockCandidate& {
                        CodeIntraMacroblock(ctx, false, q, step, &scratch->best);
                        return scratch->best;
                    });
}

// Predicts from the buffer that is not being written. The same path serves disposable pictures,
// which differ only in the buffer swap afterwards.
void Encoder::CodeInterPicture(int quant, BitSink* out) {
    BorderedPicture& reference = buffers_[1 - cur_];
    // Prediction can read beyond the picture's edges, so the borders must be filled before any
    // search or compensation.
    reference.FillBorders();
    // Clears what the last inter picture left, so that predictors do not pick up its vectors;
    // previous_vectors_ holds a copy of those.
    std::fill(mb_vectors_.begin(), mb_vectors_.end(), macroblockvec_t{});
    std::fill(mb_type_.begin(), mb_type_.end(), 0);

    SearchArea area;
    area.dsp = &me_dsp_;
    area.source = source_.origin(0);
    area.reference = reference.origin(0);
    // One stride serves source and reference because both are allocated at the same size.
    area.stride = source_.luma_stride();

    ModeOptions options;
    // Neither a skipped nor a four-vector macroblock can carry DQUANT, so either would stall the
    // sweep.
    options.skip = config_.use_skip && !config_.dquant_sweep;
    options.four_vectors = config_.use_4v && !config_.dquant_sweep;
    options.intra = config_.use_intra_mb;
    options.exhaustive = config_.exhaustive;
    CodeMacroblocks(PictureContext(&reference), quant, true, out,
                    [&](const MacroblockContext& ctx, int q, QuantStep step,
                        MacroblockScratch* scratch) -> const MacroblockCandidate& {
                        CodeBestInterMode(ctx, area, q, step, options, &scratch->best,
                                          &scratch->trial);
                        return scratch->best;
                    });
    // Copied once the whole picture is coded, since the candidates read the older vectors while it
    // is in progress.
    previous_vectors_ = mb_vectors_;
    have_previous_vectors_ = true;
}

}  // namespace qvenc
