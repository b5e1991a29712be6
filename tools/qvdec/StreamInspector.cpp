/*
 * Walks a stream frame by frame, parses just the picture headers, and renders the result as a text
 * table or a JSON document. InspectStream drives the source to its end and fills a StreamReport;
 * ReportText and ReportJson then work from that report alone and can be called in either order.
 * Both take their totals from the same Sum pass and their per-frame error words from the same
 * helper, so the two forms agree. ReportClean reduces the report to a yes or no for the exit
 * status.
 */
#include "tools/qvdec/StreamInspector.h"

#include <map>
#include <utility>

#include "formats/PictureTypes.h"

namespace qvdec {
namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Figures derived from the frame list in one pass, recomputed for each rendering and not stored in
// the report.
struct Totals {
    uint64_t bytes = 0;
    uint64_t pixels = 0;  // over the frames whose header gives a size
    std::vector<std::pair<std::string, uint32_t>> sizes;  // in order of appearance
    uint32_t unreadable = 0;
};

// Adds up the frame list. Bytes count for every entry, while a frame with an unreadable header
// adds to neither pixels nor sizes.
Totals Sum(const StreamReport& report) {
    Totals t;
    // Maps a size text to its position in t.sizes. The map alone would sort the sizes as strings;
    // the vector keeps the order in which they appeared.
    std::map<std::string, size_t> seen;
    for (const FrameEntry& f : report.frames) {
        t.bytes += f.bytes;
        if (!f.header.ok) {
            ++t.unreadable;
            continue;
        }
        // Widened before multiplying, so the product and the sum are worked out in 64 bits.
        t.pixels += static_cast<uint64_t>(f.header.width) * static_cast<uint64_t>(f.header.height);
        std::string size = SizeText(f.header.width, f.header.height);
        auto at = seen.find(size);
        if (at == seen.end()) {
            // The vector's length before the append is the index the new entry is about to get, so
            // this line has to precede emplace_back.
            seen[size] = t.sizes.size();
            t.sizes.emplace_back(size, 1);
        } else {
            ++t.sizes[at->second].second;
        }
    }
    return t;
}

// Duration from the frames actually read, not from the announced count. 300 frames at rate 30000
// and scale 1001 give 300 * 1001 / 30000 = 10.01 seconds; a rate of 0 gives 0 instead of a
// division by zero.
double Seconds(const StreamReport& report) {
    if (report.rate == 0)
        return 0.0;
    return static_cast<double>(report.frames.size()) * report.scale / report.rate;
}

// For example, 4800 bytes over two 320x240 pictures are 38400 bits over 153600 pixels, or 0.25.
// With no readable size the result is 0, which keeps NaN and infinity out of the JSON.
double BitsPerPixel(const Totals& t) {
    return t.pixels != 0 ? 8.0 * static_cast<double>(t.bytes) / static_cast<double>(t.pixels) : 0.0;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            // The cast matters where char is signed: without it, bytes from 0x80 up would compare
            // as negative and be escaped as control characters.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// An empty result means there is nothing to report. An unreadable header takes precedence over
// truncation, so a frame with both faults shows the header's reason.
std::string FrameReason(const FrameEntry& f) {
    if (f.header.ok)
        return f.truncated ? "frame data cut short" : "";
    return f.header.reason;
}

std::string TextLine(const FrameEntry& f) {
    char text[256];
    const qv::PictureHeaderInfo& h = f.header;
    if (h.ok) {
        std::snprintf(text, sizeof text, "%6u %10llu %7u %10llu  %s  %-9s %3d %4d %5d", f.index,
                      static_cast<unsigned long long>(f.meta.offset), f.bytes,
                      static_cast<unsigned long long>(f.meta.timestamp),
                      qv::PictureTypeLetter(h.type), SizeText(h.width, h.height).c_str(),
                      h.version, h.quant, h.extra_bytes);
    } else {
        // Same field widths as the branch above, with dashes for the header values, so the columns
        // stay lined up.
        std::snprintf(text, sizeof text, "%6u %10llu %7u %10llu  -  %-9s %3s %4s %5s", f.index,
                      static_cast<unsigned long long>(f.meta.offset), f.bytes,
                      static_cast<unsigned long long>(f.meta.timestamp), "-", "-", "-", "-");
    }
    std::string line = text;
    // Appended outside the fixed buffer, so a long reason is not cut off.
    std::string reason = FrameReason(f);
    return reason.empty() ? line : line + "  " + reason;
}

// Gives, for example, "176x144 (12), 352x288 (3)", each size followed by its number of frames.
std::string SizesText(const Totals& t) {
    std::string text;
    for (const auto& size : t.sizes)
        text += (text.empty() ? "" : ", ") + size.first + " (" + std::to_string(size.second) + ")";
    return text.empty() ? "none readable" : text;
}

std::string FrameJson(const FrameEntry& f) {
    const qv::PictureHeaderInfo& h = f.header;
    std::string json = "{\"index\": " + std::to_string(f.index) +
                       ", \"offset\": " + std::to_string(f.meta.offset) +
                       ", \"bytes\": " + std::to_string(f.bytes) +
                       ", \"timestamp\": " + std::to_string(f.meta.timestamp);
    // The header keys are left out altogether when the header is unreadable; a consumer has to
    // test for them or for "error". A truncated frame with a readable header carries both.
    if (h.ok)
        json += ", \"type\": \"" + std::string(qv::PictureTypeLetter(h.type)) +
                "\", \"width\": " + std::to_string(h.width) +
                ", \"height\": " + std::to_string(h.height) +
                ", \"version\": " + std::to_string(h.version) +
                ", \"quant\": " + std::to_string(h.quant) +
                ", \"extra_bytes\": " + std::to_string(h.extra_bytes);
    std::string reason = FrameReason(f);
    if (!reason.empty())
        json += ", \"error\": " + JsonString(reason);
    return json + "}";
}

std::string TrackText(const TrackInfo& t) {
    return "track " + std::to_string(t.number) + ": " + (t.video ? "video" : "other") + " '" +
           t.codec + "' " + std::to_string(t.width) + "x" + std::to_string(t.height) + ", " +
           std::to_string(t.frames) + " frames, time unit " + std::to_string(t.time_num) + "/" +
           std::to_string(t.time_den) + " s" + (t.chosen ? " (read)" : "");
}

std::string TrackJson(const TrackInfo& t) {
    return "{\"number\": " + std::to_string(t.number) +
           ", \"video\": " + (t.video ? "true" : "false") + ", \"codec\": " + JsonString(t.codec) +
           ", \"width\": " + std::to_string(t.width) + ", \"height\": " + std::to_string(t.height) +
           ", \"frames\": " + std::to_string(t.frames) +
           ", \"time_unit\": " + JsonString(std::to_string(t.time_num) + "/" + std::to_string(t.time_den)) +
           ", \"read\": " + (t.chosen ? "true" : "false") + "}";
}

}  // namespace

// Copies the container's facts first, then reads to the end. The source is consumed by this, so it
// cannot be decoded from afterwards without opening it again.
StreamReport InspectStream(FrameSource* source, const std::string& input) {
    StreamReport report;
    report.input = input;
    report.container = source->kind();
    report.rate = source->rate();
    report.scale = source->scale();
    report.announced_frames = source->announced_frames();
    report.tracks = source->tracks();
    report.notes = source->notes();
    std::vector<uint8_t> data;
    // Has no condition of its own: the loop ends on kEnd, on kError or after a truncated frame.
    for (uint32_t index = 0;; ++index) {
        FrameEntry entry;
        ReadStatus status = source->Read(&data, &entry.meta);
        if (status == ReadStatus::kEnd)
            break;
        // The frame that failed gets no entry; those read before it stay in the report.
        if (status == ReadStatus::kError) {
            report.input_error = source->error();
            break;
        }
        entry.index = index;
        // The number of bytes actually delivered, which for a truncated frame is less than its
        // container claimed.
        entry.bytes = static_cast<uint32_t>(data.size());
        entry.truncated = status == ReadStatus::kTruncated;
        entry.header = qv::ReadPictureHeaderInfo(data.data(), data.size());
        report.frames.push_back(entry);
        // Tested after the push, so the cut frame is still listed. Its message goes to end_note
        // and not to input_error, because the input ended without a read failure.
        if (entry.truncated) {
            report.end_note = source->error();
            break;
        }
    }
    return report;
}

// False for an input error, an unreadable header or a truncated frame. A report without frames or
// errors counts as clean.
bool ReportClean(const StreamReport& report) {
    if (!report.input_error.empty())
        return false;
    for (const FrameEntry& f : report.frames)
        if (!f.header.ok || f.truncated)
            return false;
    return true;
}

std::string ReportText(const StreamReport& report) {
    Totals t = Sum(report);
    std::string text = report.input + ": " + report.container + ", " +
                       std::to_string(report.frames.size()) + " frames";
    // An announced count of 0 is taken as no announcement, so the remark appears just when a real
    // count differs from the frames read.
    if (report.announced_frames != 0 && report.announced_frames != report.frames.size())
        text += " (the header says " + std::to_string(report.announced_frames) + ")";
    text += ", " + std::to_string(t.bytes) + " bytes of frames\n";
    text += "  sizes: " + SizesText(t) + "\n";
    text += "  rate: " + std::to_string(report.rate) + "/" + std::to_string(report.scale) +
            " frames per second, duration " + Fixed(Seconds(report), 3) + " s\n";
    text += "  bits per pixel: " + Fixed(BitsPerPixel(t), 4) + "\n";
    for (const TrackInfo& track : report.tracks)
        text += "  " + TrackText(track) + "\n";
    for (const std::string& note : report.notes)
        text += "  note: " + note + "\n";
    if (t.unreadable != 0)
        text += "  frames whose header cannot be read: " + std::to_string(t.unreadable) + "\n";
    if (!report.end_note.empty())
        text += "  end: " + report.end_note + "\n";
    if (!report.input_error.empty())
        text += "  input error: " + report.input_error + "\n";
    text += " frame     offset   bytes  timestamp  T  size      ver    q  extra\n";
    for (const FrameEntry& f : report.frames)
        text += TextLine(f) + "\n";
    return text;
}

// Builds the document by hand, so every text taken from the stream or the command line goes
// through JsonString. The tracks, notes, end and input_error keys appear just when they have
// content.
std::string ReportJson(const StreamReport& report) {
    Totals t = Sum(report);
    std::string json = "{\n  \"input\": " + JsonString(report.input) +
                       ",\n  \"container\": " + JsonString(report.container) +
                       ",\n  \"frame_count\": " + std::to_string(report.frames.size()) +
                       ",\n  \"announced_frames\": " + std::to_string(report.announced_frames) +
                       ",\n  \"rate\": " + std::to_string(report.rate) +
                       ",\n  \"scale\": " + std::to_string(report.scale) +
                       ",\n  \"duration\": " + Fixed(Seconds(report), 6) +
                       ",\n  \"bytes\": " + std::to_string(t.bytes) +
                       ",\n  \"bits_per_pixel\": " + Fixed(BitsPerPixel(t), 6) +
                       ",\n  \"sizes\": [";
    // The std::string wrapper is needed: two plain character pointers cannot be joined with +.
    for (size_t i = 0; i < t.sizes.size(); ++i)
        json += (i == 0 ? "" : ", ") + std::string("{\"size\": ") + JsonString(t.sizes[i].first) +
                ", \"frames\": " + std::to_string(t.sizes[i].second) + "}";
    json += "],\n  \"unreadable_headers\": " + std::to_string(t.unreadable);
    if (!report.tracks.empty()) {
        json += ",\n  \"tracks\": [";
        for (size_t i = 0; i < report.tracks.size(); ++i)
            json += (i == 0 ? "\n    " : ",\n    ") + TrackJson(report.tracks[i]);
        json += "\n  ]";
    }
    if (!report.notes.empty()) {
        json += ",\n  \"notes\": [";
        for (size_t i = 0; i < report.notes.size(); ++i)
            json += (i == 0 ? "" : ", ") + JsonString(report.notes[i]);
        json += "]";
    }
    if (!report.end_note.empty())
        json += ",\n  \"end\": " + JsonString(report.end_note);
    if (!report.input_error.empty())
        json += ",\n  \"input_error\": " + JsonString(report.input_error);
    // Written even with no frames, as an empty array, so a consumer can rely on the key.
    json += ",\n  \"frames\": [";
    for (size_t i = 0; i < report.frames.size(); ++i)
        json += (i == 0 ? "\n    " : ",\n    ") + FrameJson(report.frames[i]);
    return json + "\n  ]\n}\n";
}

}  // namespace qvdec
