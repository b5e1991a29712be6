/*
 * Keeps one table of the output formats and answers every question about a muxer name from it: its
 * extension, the pictures it needs, whether it may write to standard output and which function
 * makes it. An unknown name gives kNone, false or null rather than an error, so callers check
 * names first with IsMuxerName.
 */
#include "tools/qvdec/Muxer.h"

#include <algorithm>
#include <cctype>

namespace qvdec {
namespace {

struct MuxerKind {
    const char* name;
    const char* extension;
    PictureNeed need;
    bool stream;
    std::unique_ptr<Muxer> (*create)(const MuxerOptions&);
};

// GuessMuxer takes the first extension that fits. ".framemd5" does not end in ".md5", since an "e"
// stands before "md5", so the order of those two does not matter.
const MuxerKind kMuxers[] = {
    {"y4m", ".y4m", PictureNeed::kYuv, true, CreateY4mMuxer},
    {"yuv", ".yuv", PictureNeed::kYuv, true, CreateYuvMuxer},
    {"png", ".png", PictureNeed::kBgra, false, CreatePngMuxer},
    {"bgra", ".bgra", PictureNeed::kBgra, true, CreateBgraMuxer},
    {"framemd5", ".framemd5", PictureNeed::kAny, true, CreateFrameMd5Muxer},
    {"md5", ".md5", PictureNeed::kAny, true, CreateMd5Muxer},
    {"null", nullptr, PictureNeed::kNone, true, CreateNullMuxer},
};

const MuxerKind* FindMuxer(const std::string& name) {
    for (const MuxerKind& kind : kMuxers)
        if (name == kind.name)
            return &kind;
    return nullptr;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class NullMuxer : public Muxer {
public:
    bool Open(const std::string&, const StreamInfo&) override { return true; }
    bool Write(const DecodedFrame&) override { return true; }
    bool Close(bool) override { return true; }
};

}  // namespace

// Written out by hand in the table's order, so a new row in kMuxers needs its name added here too.
const char* MuxerNames() { return "y4m|yuv|png|bgra|framemd5|md5|null"; }

bool IsMuxerName(const std::string& name) { return FindMuxer(name) != nullptr; }

bool GuessMuxer(const std::string& path, std::string* name) {
    std::string lower = path;
    // Compares in lower case, so OUT.PNG is a png. The lambda takes unsigned char because tolower
    // is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const MuxerKind& kind : kMuxers) {
        // The null muxer has no extension and can only be chosen by name.
        if (kind.extension != nullptr && EndsWith(lower, kind.extension)) {
            *name = kind.name;
            return true;
        }
    }
    return false;
}

PictureNeed MuxerNeed(const std::string& name) {
    const MuxerKind* kind = FindMuxer(name);
    return kind != nullptr ? kind->need : PictureNeed::kNone;
}

bool MuxerWritesStream(const std::string& name) {
    const MuxerKind* kind = FindMuxer(name);
    return kind != nullptr && kind->stream;
}

std::unique_ptr<Muxer> CreateMuxer(const std::string& name, const MuxerOptions& options) {
    const MuxerKind* kind = FindMuxer(name);
    return kind != nullptr ? kind->create(options) : nullptr;
}

std::unique_ptr<Muxer> CreateNullMuxer(const MuxerOptions&) {
    return std::make_unique<NullMuxer>();
}

}  // namespace qvdec
