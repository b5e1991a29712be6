/*
 * Opens the input once, looks at its first bytes and hands the stream to the maker of the matching
 * source. Signatures decide first; raw frames, which have none, are tried only when no signature
 * fits. Each refusal puts a sentence in *error and returns null.
 */
#include "tools/qvdec/FrameSource.h"

#include <utility>

#include "formats/Container.h"
#include "formats/RawFrames.h"

namespace qvdec {

std::unique_ptr<FrameSource> OpenFrameSource(const std::string& path, std::string* error,
                                             int track) {
    qv::InputStream input;
    std::string name = path == "-" ? "standard input" : "'" + path + "'";
    if (!input.Open(path)) {
        *error = "cannot open " + name + ": " + input.ReadError();
        return nullptr;
    }
    // A short input fills only part of head, so got goes with it into both tests.
    uint8_t head[qv::kRawSniffBytes] = {};
    static_assert(qv::kRawSniffBytes >= qv::kSniffBytes, "one peek serves both");
    size_t got = input.Peek(head, sizeof head);
    // Tested before got == 0, so that a failed read is not reported as an empty file.
    if (input.failed()) {
        *error = "cannot read " + name + ": " + input.ReadError();
        return nullptr;
    }
    if (got == 0) {
        *error = name + " is empty";
        return nullptr;
    }
    qv::FileKind kind = qv::SniffFileKind(head, got);
    // Track 0 counts as a choice; only negative values mean none. PNG and Y4M pass here because
    // the switch has a better message for them.
    if (track >= 0 && (kind == qv::FileKind::kIvf || kind == qv::FileKind::kUnknown)) {
        *error = "--track picks a track of a Matroska, AVI or MP4/QuickTime file; " + name +
                 " has one stream";
        return nullptr;
    }
    switch (kind) {
    case qv::FileKind::kIvf:
        return OpenIvfSource(std::move(input), error);
    case qv::FileKind::kMatroska:
    case qv::FileKind::kAvi:
    case qv::FileKind::kMp4:
        return OpenContainerSource(std::move(input), kind, track, error);
    case qv::FileKind::kPng:
        *error = name + " is a PNG image, not a video stream";
        return nullptr;
    case qv::FileKind::kY4m:
        *error = name + " is a YUV4MPEG2 file: qvdec decodes compressed streams; `qvenc " +
                 path + " out.ivf` encodes it";
        return nullptr;
    case qv::FileKind::kUnknown:
        break;
    }
    if (qv::LooksLikeRawFrames(head, got))
        return OpenRawSource(std::move(input), error);
    *error = name + " is not a stream qvdec reads (IVF, Matroska, AVI, MP4/QuickTime or raw "
                    "frames)";
    return nullptr;
}

}  // namespace qvdec
