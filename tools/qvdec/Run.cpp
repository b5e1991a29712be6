#include "tools/qvdec/Run.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/CpuFeatures.h"
#include "tools/qvdec/DecodePath.h"
#include "tools/qvdec/FrameSource.h"
#include "tools/qvdec/Muxer.h"
#include "tools/qvdec/Options.h"
#include "tools/qvdec/PluginLocation.h"
#include "tools/qvdec/Progress.h"

namespace qvdec {
namespace {

struct Session {
    std::unique_ptr<FrameSource> source;
    std::unique_ptr<DecodePath> path;
    std::unique_ptr<Muxer> muxer;
};

PixelLayout CoreLayout(PictureNeed need) {
    return need == PictureNeed::kBgra ? PixelLayout::kBgra : PixelLayout::kYuv420;
}

std::unique_ptr<DecodePath> OpenPath(const Options& options, const char* argv0,
                                     std::string* error) {
    PictureNeed need = MuxerNeed(options.muxer);
    if (!options.use_plugin)
        return OpenCorePath(CoreLayout(need), error);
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
    s->source = OpenFrameSource(options.input, error);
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
    s->muxer = CreateMuxer(options.muxer);
    if (!s->muxer->Open(options.output, info)) {
        *error = s->muxer->error();
        return false;
    }
    return true;
}

struct Tally {
    uint32_t decoded = 0;
    uint32_t failed = 0;
    bool fatal = false;
};

void ReportFailure(const FrameInfo& info, Progress* progress) {
    progress->Message("frame " + std::to_string(info.index) + ": " + info.reason);
}

// Decodes frames until the input ends, the limit is reached or an error
// makes going on pointless.
void DecodeAll(const Options& options, Session* s, Progress* progress, Tally* tally) {
    std::vector<uint8_t> data;
    DecodedFrame frame;
    uint64_t last = options.limit != 0 ? uint64_t{options.skip} + options.limit : UINT64_MAX;
    for (uint32_t index = 0; index < last; ++index) {
        ReadStatus read = s->source->Read(&data);
        if (read == ReadStatus::kEnd)
            return;
        if (read == ReadStatus::kError) {
            progress->Message(options.input + ": " + s->source->error());
            tally->fatal = true;
            return;
        }
        frame = DecodedFrame();
        frame.info.index = index;
        s->path->Decode(data.data(), data.size(), &frame);
        ++tally->decoded;
        if (!frame.info.ok) {
            ++tally->failed;
            ReportFailure(frame.info, progress);
        }
        if (index >= options.skip && !s->muxer->Write(frame)) {
            progress->Message(s->muxer->error());
            tally->fatal = true;
            return;
        }
        progress->Update(tally->decoded);
    }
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
    SetCpuFeatureMask(options.cpu_mask);
    bool live = !options.quiet && isatty(fileno(log));
    Progress progress(log, live, !options.quiet);
    Session session;
    if (!OpenSession(options, argc > 0 ? argv[0] : "qvdec", &session, &error)) {
        progress.Message(error);
        return kExitFatal;
    }
    Tally tally;
    DecodeAll(options, &session, &progress, &tally);
    if (!session.muxer->Close()) {
        progress.Message(session.muxer->error());
        tally.fatal = true;
    }
    progress.Finish(tally.decoded, tally.failed);
    if (tally.fatal)
        return kExitFatal;
    return tally.failed != 0 ? kExitFramesFailed : kExitOk;
}

}  // namespace qvdec
