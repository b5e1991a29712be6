#include "tools/qvdec/Run.h"

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "framework/CpuFeatures.h"
#include "tools/common/Interrupt.h"
#include "tools/common/OutputFile.h"
#include "tools/common/Progress.h"
#include "tools/qvdec/DecodePath.h"
#include "tools/qvdec/FrameSource.h"
#include "tools/qvdec/Muxer.h"
#include "tools/qvdec/Options.h"
#include "tools/qvdec/PluginLocation.h"
#include "tools/qvdec/PluginVersion.h"
#include "tools/qvdec/StreamInspector.h"

namespace qvdec {
namespace {

using qv::Progress;

struct Session {
    std::unique_ptr<FrameSource> source;
    std::unique_ptr<DecodePath> path;
    std::unique_ptr<Muxer> muxer;
    qv::OutputFile frametimes;  // open when --frametimes was given
    StreamDigest digest;        // with --verify: what the md5 output would hold
};

std::unique_ptr<DecodePath> OpenPath(const Options& options, const char* argv0,
                                     std::string* error) {
    PictureNeed need = MuxerNeed(options.muxer);
    if (!options.use_plugin)
        return OpenCorePath(need == PictureNeed::kBgra, options.conceal, error);
    if (need == PictureNeed::kYuv) {
        *error = options.muxer +
                 " output needs the decoded samples, which the plug-in does not hand out; "
                 "use png, bgra, framemd5 or md5 with --plugin";
        return nullptr;
    }
    std::string library = options.plugin_path;
    if (library.empty())
        library = DefaultPluginPath(argv0);
    return OpenPluginPath(library, error);
}

bool OpenSession(const Options& options, const char* argv0, Session* s, std::string* error) {
    s->source = OpenFrameSource(options.input, error, options.track);
    if (s->source == nullptr)
        return false;
    s->path = OpenPath(options, argv0, error);
    if (s->path == nullptr)
        return false;
    StreamInfo info;
    if (s->source->rate() != 0 && s->source->scale() != 0) {
        info.rate = s->source->rate();
        info.scale = s->source->scale();
    }
    info.input = s->source->id();
    MuxerOptions muxing;
    muxing.png_level = options.png_level;
    muxing.single_picture = options.single_picture;
    s->muxer = CreateMuxer(options.muxer, muxing);
    if (!s->muxer->Open(options.output, info)) {
        *error = s->muxer->error();
        return false;
    }
    if (!options.frametimes.empty() && !s->frametimes.Open(options.frametimes, info.input)) {
        *error = s->frametimes.error();
        return false;
    }
    return true;
}

// The frames there are to decode, as far as the container says.
uint32_t FramesToDecode(const Options& options, const FrameSource& source) {
    uint64_t total = source.announced_frames();
    if (options.limit != 0 && total > uint64_t{options.skip} + options.limit)
        total = uint64_t{options.skip} + options.limit;
    return static_cast<uint32_t>(total);
}

double FrameRate(const FrameSource& source) {
    return source.scale() != 0 ? static_cast<double>(source.rate()) / source.scale() : 0.0;
}

// How decoding ended.
enum class Stop {
    kEnd,          // the input ended (cleanly or inside its last frame)
    kLimit,        // --limit frames were decoded
    kInputError,   // the input could not be read on
    kOutputError,  // an output could not be written
    kInterrupted,  // SIGINT or SIGTERM
};

struct Tally {
    uint32_t read = 0;     // frames taken from the input
    uint32_t decoded = 0;  // of them, frames decoded (skipped ones too)
    uint32_t failed = 0;
    uint32_t concealed = 0;  // of the failed ones
    Stop stop = Stop::kEnd;
};

void ReportFailure(const FrameInfo& info, Progress* progress) {
    progress->Message("frame " + std::to_string(info.index) + ": " + info.reason);
}

// Decodes one frame, timing it for --frametimes.
void TimedDecode(Session* s, std::vector<uint8_t>* data, DecodedFrame* frame) {
    auto start = std::chrono::steady_clock::now();
    s->path->Decode(data->data(), data->size(), frame);
    if (!s->frametimes.is_open())
        return;
    auto spent = std::chrono::steady_clock::now() - start;
    long long us = std::chrono::duration_cast<std::chrono::microseconds>(spent).count();
    s->frametimes.WriteText(std::to_string(us) + "\n");
}

// Decodes one frame and hands it to the outputs unless it is skipped; false
// when an output failed.
bool DecodeOne(const Options& options, Session* s, std::vector<uint8_t>* data, uint32_t index,
               Progress* progress, Tally* tally) {
    DecodedFrame frame;
    frame.info.index = index;
    TimedDecode(s, data, &frame);
    ++tally->decoded;
    if (!frame.info.ok) {
        ++tally->failed;
        tally->concealed += frame.info.concealed ? 1 : 0;
        ReportFailure(frame.info, progress);
    }
    if (index < options.skip)
        return true;
    if (!options.verify.empty())
        s->digest.Add(frame);
    if (!s->muxer->Write(frame)) {
        progress->Message(s->muxer->error());
        return false;
    }
    return true;
}

// Reads one frame; the reading outcomes that end decoding are left in
// tally->stop and make it return false.
bool ReadOne(Session* s, std::vector<uint8_t>* data, Progress* progress, Tally* tally,
             bool* last) {
    FrameMeta meta;
    ReadStatus read = s->source->Read(data, &meta);
    if (qv::InterruptSignal() != 0) {
        tally->stop = Stop::kInterrupted;
        return false;
    }
    if (read == ReadStatus::kEnd)
        return false;
    if (read == ReadStatus::kError) {
        progress->Message(s->source->error());
        tally->stop = Stop::kInputError;
        return false;
    }
    ++tally->read;
    // A frame cut off by the end of the input is decoded from what there is
    // of it, and it is the last one.
    *last = read == ReadStatus::kTruncated;
    if (*last)
        progress->Message(s->source->error());
    return true;
}

// Decodes frames until the input ends, the limit is reached, a signal asks
// to stop, or an error makes going on pointless.
void DecodeAll(const Options& options, Session* s, Progress* progress, Tally* tally) {
    std::vector<uint8_t> data;
    uint64_t end = options.limit != 0 ? uint64_t{options.skip} + options.limit : UINT64_MAX;
    for (uint32_t index = 0; index < end; ++index) {
        bool last = false;
        if (!ReadOne(s, &data, progress, tally, &last))
            return;
        if (!DecodeOne(options, s, &data, index, progress, tally)) {
            tally->stop = Stop::kOutputError;
            return;
        }
        progress->Update(tally->decoded);
        if (last)
            return;
        if (qv::InterruptSignal() != 0) {
            tally->stop = Stop::kInterrupted;
            return;
        }
    }
    tally->stop = Stop::kLimit;
}

bool WholeStream(const Tally& tally) {
    return tally.stop == Stop::kEnd || tally.stop == Stop::kLimit;
}

// A run that stops midway (an input that breaks off, an output that cannot
// take a frame) keeps what is complete, under its final name, and says so:
// the frames before the failure in a file of frames, the files of the frames
// before it for png; a file whose own writing failed is not complete and is
// removed. Standard output, FIFOs and devices keep what they were sent.
void ReportKept(const Options& options, const Tally& tally, bool closed, Progress* progress) {
    bool midway = tally.stop == Stop::kInputError || tally.stop == Stop::kOutputError;
    if (!midway || options.output.empty() || options.output == "-" || options.muxer == "null")
        return;
    if (closed)
        progress->Message("stopped early: '" + options.output +
                          "' keeps the complete pictures before the failure");
    else
        progress->Message("stopped early: nothing of '" + options.output + "' could be kept");
}

// Ends the outputs: what is complete up to the last frame is kept; a file
// whose writing failed is removed by the output itself.
bool CloseOutput(const Options& options, Session* s, const Tally& tally, Progress* progress) {
    bool ok = true;
    if (s->frametimes.is_open() && !s->frametimes.Commit()) {
        progress->Message(s->frametimes.error());
        ok = false;
    }
    bool closed = s->muxer->Close(WholeStream(tally));
    if (!closed && tally.stop != Stop::kOutputError)  // a failed write has said why already
        progress->Message(s->muxer->error());
    ReportKept(options, tally, closed, progress);
    return closed && ok && tally.stop != Stop::kOutputError;
}

// --verify: the digest of the pictures written against the one expected.
// Only a run over the whole stream has a digest to compare.
bool Verified(const Options& options, Session* s, const Tally& tally, Progress* progress) {
    if (options.verify.empty() || !WholeStream(tally))
        return true;
    std::string digest = s->digest.Hex();
    if (digest == options.verify) {
        if (!options.quiet)
            progress->Message("verified: md5 " + digest);
        return true;
    }
    progress->Message("verification failed: md5 " + digest + ", expected " + options.verify);
    return false;
}

void WarnAboutEmptyOutput(const Options& options, const Tally& tally, Progress* progress) {
    if (tally.stop != Stop::kEnd || options.skip == 0 || tally.read > options.skip)
        return;
    progress->Message("warning: --skip " + std::to_string(options.skip) +
                      " passes the end of the stream (" + std::to_string(tally.read) +
                      (tally.read == 1 ? " frame)" : " frames)") + "; nothing was written");
}

// A signal decides the status also when it broke off a write (a second
// signal while a slow reader held it), as in qvenc.
int ExitStatusOf(const Tally& tally, bool output_ok, bool verified) {
    if (qv::InterruptSignal() != 0)
        return qv::InterruptedExitStatus(qv::InterruptSignal());
    if (!output_ok || tally.stop == Stop::kInputError)
        return kExitFatal;
    return tally.failed != 0 || !verified ? kExitFramesFailed : kExitOk;
}

// --info: the stream's description instead of decoding. 0 when every
// header could be read, 2 when some could not, 1 when the input failed.
int Describe(const Options& options, Progress* progress) {
    std::string error;
    std::unique_ptr<FrameSource> source = OpenFrameSource(options.input, &error, options.track);
    if (source == nullptr) {
        progress->Message(error);
        return kExitFatal;
    }
    StreamReport report =
        InspectStream(source.get(), options.input == "-" ? "standard input" : options.input);
    qv::OutputFile out;
    if (!out.Open(options.output, source->id()) ||
        !out.WriteText(options.json ? ReportJson(report) : ReportText(report)) || !out.Commit()) {
        progress->Message(out.error());
        return kExitFatal;
    }
    if (!report.input_error.empty())
        return kExitFatal;
    return ReportClean(report) ? kExitOk : kExitFramesFailed;
}

}  // namespace

int Run(int argc, char** argv, std::FILE* log) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(log, "qvdec: %s\n", error.c_str());
        return kExitFatal;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitOk;
    }
    if (options.version) {
        std::printf("%s\n%s", qv::VersionLine("qvdec").c_str(),
                    LibraryVersionLines(DefaultPluginPath(argc > 0 ? argv[0] : "qvdec")).c_str());
        return kExitOk;
    }
    SetCpuFeatureMask(options.cpu_mask);
    qv::ClearInterrupt();
    qv::CatchInterrupts();
    bool live = !options.quiet && isatty(fileno(log));
    Progress progress("qvdec", log, live, !options.quiet);
    if (options.info)
        return Describe(options, &progress);
    if (options.output_defaulted && isatty(STDOUT_FILENO)) {
        progress.Message("standard output is a terminal: name an output with -o (out.y4m, "
                         "out/frame_%04d.png, out/), or redirect standard output (> out.y4m) to "
                         "have y4m there; --muxer null decodes without writing");
        return kExitFatal;
    }
    Session session;
    if (!OpenSession(options, argc > 0 ? argv[0] : "qvdec", &session, &error)) {
        progress.Message(error);
        return kExitFatal;
    }
    progress.SetTotal(FramesToDecode(options, *session.source), FrameRate(*session.source));
    Tally tally;
    DecodeAll(options, &session, &progress, &tally);
    if (tally.read == 0 && tally.stop == Stop::kEnd) {
        session.muxer->Abandon();
        progress.Message(qv::InputName(options.input) + ": the stream holds no frames");
        return kExitFatal;
    }
    bool output_ok = CloseOutput(options, &session, tally, &progress);
    WarnAboutEmptyOutput(options, tally, &progress);
    bool verified = Verified(options, &session, tally, &progress);
    if (tally.stop == Stop::kInterrupted)
        progress.Message("interrupted; the files written so far are complete");
    progress.Finish(tally.decoded, tally.failed, tally.concealed);
    return ExitStatusOf(tally, output_ok, verified);
}

}  // namespace qvdec
