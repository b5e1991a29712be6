/*
 * Carries out one encoder run, from opening the files to the exit status. RunEncoder sets the
 * order: OpenFiles, then EncodeAll, which passes each wanted picture to EncodeOne, then
 * FinishFiles or, when no frame was encoded, abandoning the outputs. Totals links the two halves:
 * its frame count decides whether there is something to keep, and its sums feed the summary and
 * the bitrate warning. Messages go to standard error, since the stream itself may go to standard
 * output.
 */
#include "tools/qvenc/EncodeRun.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "encoder/StreamEncoder.h"
#include "encoder/SyntaxStats.h"
#include "formats/ContainerWriter.h"
#include "formats/PictureTypes.h"
#include "formats/Y4m.h"
#include "tools/common/FileSink.h"
#include "tools/common/Interrupt.h"
#include "tools/common/OutputFile.h"
#include "tools/common/Progress.h"
#include "tools/common/ToolOptions.h"
#include "tools/qvenc/ContextDecoder.h"
#include "tools/qvenc/PictureSource.h"
#include "tools/qvenc/YuvView.h"

namespace qv {
namespace {

// Sums over the pictures that got through all of EncodeOne. psnr holds plain sums, which
// ReportSummary divides by frames.
struct Totals {
    int frames = 0;
    int64_t bits = 0;
    double psnr[3] = {0, 0, 0};
};

void Say(const std::string& text) { std::fprintf(stderr, "qvenc: %s\n", text.c_str()); }

// The files of one run; outputs take their names only when complete.
struct Files {
    // The order of these members matters: they are destroyed from last to first, so each writer,
    // whose sink writes to the OutputFile declared before it, goes before that file does.
    std::unique_ptr<PictureSource> source;
    OutputFile out;
    std::unique_ptr<ContainerWriter> writer;
    OutputFile recon_out;
    Y4mWriter recon;
};

// Opens the input first, because its size and rate go into the headers of both outputs. Each
// failure is reported here, so the caller only has to stop.
bool OpenFiles(const EncoderOptions& options, Files* f) {
    std::string error;
    f->source = OpenPictureSource(options.input, &error);
    if (f->source == nullptr) {
        Say(error);
        return false;
    }
    const Y4mInfo& info = f->source->info();
    VideoStreamInfo stream;
    stream.width = info.width;
    stream.height = info.height;
    stream.rate = info.rate;
    stream.scale = info.scale;
    // Created before the output is opened, so a missing Matroska writer ends the run without an
    // output file having been started.
    f->writer = CreateContainerWriter(options.container);
    if (f->writer == nullptr) {
        Say("this build writes no Matroska (it was built without libmatroska)");
        return false;
    }
    if (!f->out.Open(options.output, f->source->id())) {
        Say(f->out.error());
        return false;
    }
    if (!f->writer->Open(std::make_unique<FileSink>(f->out.file(), f->out.seekable(), false),
                         stream)) {
        Say(OutputName(options.output) + ": " + f->writer->error());
        return false;
    }
    // Without --recon both recon members stay unopened; EncodeOne and FinishFiles test the same
    // option before they use them.
    if (options.recon.empty())
        return true;
    if (!f->recon_out.Open(options.recon, f->source->id()) ||
        !f->recon.Open(std::make_unique<FileSink>(f->recon_out.file(), false, false), info)) {
        // recon_out has no error of its own when its file opened and it was the Y4M writer that
        // failed, hence the general message.
        Say(f->recon_out.error().empty() ? "cannot write " + OutputName(options.recon)
                                         : f->recon_out.error());
        return false;
    }
    return true;
}

// The same decoder has to see every frame in coding order, because an inter picture builds on the
// ones decoded before it.
bool Verify(ContextDecoder* verifier, const std::vector<uint8_t>& frame,
            const qvenc::PictureView& recon, int index) {
    std::string where;
    DecodedFrame decoded = verifier->Decode(frame.data(), frame.size());
    if (FrameEqualsReconstruction(decoded, recon, &where))
        return true;
    Say("frame " + std::to_string(index) + ": decoder differs from reconstruction: " + where);
    return false;
}

void ReportFrame(const qvenc::FrameResult& result, int index, Progress* progress) {
    char line[160];
    std::snprintf(line, sizeof line, "frame %4d %s q=%2d %8lld bits  PSNR Y %6.2f U %6.2f V %6.2f",
                  index, PictureTypeLetter(result.type), result.quant,
                  static_cast<long long>(result.bits), result.psnr[0], result.psnr[1],
                  result.psnr[2]);
    progress->Line(line);
}

// One picture: encode, write, reconstruct, verify. kExitOk or the failure.
int EncodeOne(const EncoderOptions& options, const YuvPicture& picture,
              qvenc::StreamEncoder* encoder, ContextDecoder* verifier, Files* f, Totals* totals,
              Progress* progress) {
    // Two kinds of failure leave here: a picture that can't be encoded or that decodes differently
    // gives kExitFailed, a failed write gives kExitUsage.
    qvenc::EncodedFrame encoded;
    if (!encoder->Encode(ViewOf(picture), &encoded)) {
        Say(InputName(options.input.path) + ": picture " + std::to_string(totals->frames) +
            " cannot be encoded");
        return kExitFailed;
    }
    const std::vector<uint8_t>& frame = encoded.bytes;
    const qvenc::FrameResult& result = encoded.result;
    if (!f->writer->WriteFrame(frame.data(), frame.size(), result.type == 0)) {
        Say(OutputName(options.output) + ": " + f->writer->error());
        return kExitUsage;
    }
    // The view points at the encoder's own picture, so it is written out and compared before the
    // next Encode.
    const qvenc::PictureView recon = encoder->reconstruction();
    if (!options.recon.empty() &&
        !f->recon.WritePlanes(recon.planes[0], static_cast<int>(recon.strides[0]), recon.planes[1],
                              recon.planes[2], static_cast<int>(recon.strides[1]))) {
        Say("cannot write " + OutputName(options.recon));
        return kExitUsage;
    }
    if (options.verify && !Verify(verifier, frame, recon, totals->frames))
        return kExitFailed;
    if (!options.quiet)
        ReportFrame(result, totals->frames, progress);
    // Reached only when every step above has worked. Until then totals->frames is also the
    // zero-based number of the picture at hand, which is how the messages use it.
    ++totals->frames;
    totals->bits += result.bits;
    for (int p = 0; p < 3; ++p)
        totals->psnr[p] += result.psnr[p];
    return kExitOk;
}

// Encodes until the input ends, --frames is reached, a signal asks to stop
// or something fails.
int EncodeAll(const EncoderOptions& options, qvenc::StreamEncoder* encoder, Files* f,
              Totals* totals, Progress* progress) {
    ContextDecoder verifier;
    YuvPicture picture;
    // index counts the pictures read, totals->frames those encoded. With --start 10 and --frames
    // 5, indexes 0 to 9 are skipped and 10 to 14 encoded, and the loop ends before a sixteenth
    // read. A negative frames means no limit; 0 encodes nothing.
    for (int index = 0; options.frames < 0 || totals->frames < options.frames; ++index) {
        Y4mStatus status = f->source->Read(&picture);
        // Tested before the status, so that a read cut short by a signal counts as an interruption
        // and not as an input error.
        if (InterruptSignal() != 0)
            return kExitOk;
        if (status == Y4mStatus::kEnd)
            return kExitOk;
        if (status == Y4mStatus::kError) {
            progress->Message(f->source->error());
            return kExitUsage;
        }
        // Skipped pictures are still read, because Read hands them out one after another.
        if (index < options.start)
            continue;
        int result = EncodeOne(options, picture, encoder, &verifier, f, totals, progress);
        // On a signal the result is still kExitOk here; RunEncoder asks InterruptSignal again for
        // the final exit status.
        if (result != kExitOk || InterruptSignal() != 0)
            return result;
        progress->Update(static_cast<uint32_t>(totals->frames));
    }
    return kExitOk;
}

// The pictures there are to encode, as far as the input tells (0: not
// known).
uint32_t PicturesToEncode(const EncoderOptions& options, const PictureSource& source) {
    uint64_t total = source.total();
    if (total == 0)
        return 0;
    // Comparing first keeps the unsigned subtraction from wrapping when --start lies past the end.
    // Of 100 pictures, --start 10 leaves 90 and --frames 50 cuts that to 50; --start 200 gives 0.
    total = total > static_cast<uint64_t>(options.start) ? total - options.start : 0;
    if (options.frames >= 0 && total > static_cast<uint64_t>(options.frames))
        total = static_cast<uint64_t>(options.frames);
    return static_cast<uint32_t>(total);
}

// A run that stops midway (the input breaks off, the decoder disagrees, a
// write fails) keeps the frames encoded before the failure and says so; with
// none there is nothing to keep.
void ReportKept(const EncoderOptions& options, int frames, bool finished) {
    // What went to standard output can't be taken back, so there is no kept or removed file to
    // speak of.
    if (options.output == "-")
        return;
    if (finished && frames > 0)
        Say("stopped early: " + OutputName(options.output) + " keeps the " +
            std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
            " encoded before the failure");
    else
        Say("stopped early: nothing of " + OutputName(options.output) + " is kept");
}

bool FinishFiles(const EncoderOptions& options, Files* f) {
    // Close comes first because the writer may still have data for the file, and only then may
    // Commit give the file its name. If Close fails, Commit is not called.
    bool ok = f->writer->Close() && f->out.Commit();
    if (!ok)
        Say(f->out.error().empty() ? "cannot finish " + OutputName(options.output)
                                   : f->out.error());
    // Tried even when the main output failed; either failure makes the result false.
    if (!options.recon.empty() && !(f->recon.Close() && f->recon_out.Commit())) {
        Say(f->recon_out.error().empty() ? "cannot finish " + OutputName(options.recon)
                                         : f->recon_out.error());
        ok = false;
    }
    return ok;
}

double SecondsOf(const Totals& totals, const Y4mInfo& info) {
    // The cast comes first, so the product is formed in floating point. 300 frames at 30000/1001
    // last 300 * 1001 / 30000 = 10.01 seconds.
    return static_cast<double>(totals.frames) * info.scale / info.rate;
}

// Needs at least one frame, as it divides by the count and the duration; RunEncoder calls it only
// then. 4000000 bits over 10.01 seconds print as 399.6 kbit/s. The bits are the encoder's, without
// what the container adds.
void ReportSummary(const EncoderOptions& options, const Totals& totals, const Y4mInfo& info) {
    double n = totals.frames;
    std::fprintf(stderr,
                 "qvenc: %d frames, %lld bytes: %.1f kbit/s, %.4f bits/pixel; average PSNR Y %.2f "
                 "U %.2f V %.2f dB%s\n",
                 totals.frames, static_cast<long long>(totals.bits / 8),
                 static_cast<double>(totals.bits) / SecondsOf(totals, info) / 1000.0,
                 static_cast<double>(totals.bits) / (n * info.width * info.height),
                 totals.psnr[0] / n, totals.psnr[1] / n, totals.psnr[2] / n,
                 options.verify ? "; decoder output verified" : "");
}

}  // namespace

// Gives an empty string when there is no target or the rate reached is within a quarter of it. For
// a target of 400000, anything from 300000 to 500000 is silent, while 600000 is reported as 150%.
std::string BitrateWarning(int64_t target, double reached) {
    double t = static_cast<double>(target);
    if (target <= 0 || (reached >= 0.75 * t && reached <= 1.25 * t))
        return "";
    char text[200];
    std::snprintf(text, sizeof text,
                  "warning: --bitrate %lld is out of reach for this content: %.0f bit/s "
                  "reached (%.0f%% of the target), the quantiser being limited to 1..31",
                  static_cast<long long>(target), reached, 100.0 * reached / t);
    return text;
}

int RunEncoder(const EncoderOptions& options) {
    // Forgets a signal from an earlier run. Doing this before the catching starts means that one
    // arriving just afterwards is not wiped out.
    ClearInterrupt();
    CatchInterrupts();
    Files files;
    if (!OpenFiles(options, &files))
        return kExitUsage;
    const Y4mInfo& info = files.source->info();
    qvenc::EncoderConfig config = options.config;
    // The input's rate replaces the one in the options, so the encoder works with the same rate as
    // the container's header.
    config.rate = info.rate;
    config.scale = info.scale;
    std::string error;
    std::unique_ptr<qvenc::StreamEncoder> encoder =
        qvenc::StreamEncoder::Open(config, info.width, info.height, &error);
    if (!encoder) {
        Say(InputName(options.input.path) + ": " + error);
        return kExitUsage;
    }
    Totals totals;
    // The progress line appears only on a terminal and without --quiet, so it never ends up in a
    // redirected log.
    Progress progress("qvenc", stderr, !options.quiet && isatty(fileno(stderr)), false);
    progress.SetTotal(PicturesToEncode(options, *files.source),
                      static_cast<double>(info.rate) / info.scale);
    int status = EncodeAll(options, encoder.get(), &files, &totals, &progress);
    progress.Finish(0, 0);
    // What was encoded is kept, also when a signal stopped the run, the
    // input broke off or the decoder disagreed; only a failed write loses
    // the file, and with no frame encoded there is nothing to keep.
    bool finished = false;
    if (totals.frames == 0) {
        // The writers finish their sinks first: those write to the files
        // that are then removed.
        files.writer->Close();
        files.recon.Close();
        files.out.Abandon();
        files.recon_out.Abandon();
    } else {
        finished = FinishFiles(options, &files);
        // A failure to finish turns a good run into a failed one, but doesn't hide the status of
        // an earlier failure.
        if (!finished && status == kExitOk)
            status = kExitUsage;
    }
    // An interrupted run normally still has kExitOk here and gets the message below instead.
    if (status != kExitOk)
        ReportKept(options, totals.frames, finished);
    if (InterruptSignal() != 0)
        Say("interrupted; the frames encoded until then are written");
    if (totals.frames == 0) {
        // Neither a failure nor a signal, yet no frame: the input was empty, --start skipped all
        // of it, or --frames was 0. This counts as an error.
        if (status == kExitOk && InterruptSignal() == 0) {
            Say("no pictures encoded");
            status = kExitUsage;
        }
    } else {
        if (!options.quiet)
            ReportSummary(options, totals, info);
        // Shown even with --quiet, unlike the summary. At least one frame exists in this branch,
        // so the duration is not zero.
        std::string warning = BitrateWarning(
            options.config.bitrate, static_cast<double>(totals.bits) / SecondsOf(totals, info));
        if (!warning.empty())
            Say(warning);
    }
    // The statistics are read from the encoder before it is closed.
    if (options.stats && !options.quiet)
        std::fprintf(stderr, "%s", encoder->stats().Report().c_str());
    encoder->Close();
    // A signal decides the exit status, whatever status the run had reached.
    if (InterruptSignal() != 0)
        return InterruptedExitStatus(InterruptSignal());
    return status;
}

}  // namespace qv
