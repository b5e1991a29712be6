#include "tests/support/Mp4Fixture.h"

#include <cstring>
#include <string>

namespace qvtest {
namespace {

class Boxes {
public:
    void U8(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v) {
        U8(v >> 8);
        U8(v);
    }
    void U32(uint32_t v) {
        U16(v >> 16);
        U16(v & 0xffff);
    }
    void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    void Bytes(const std::vector<uint8_t>& bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
    }
    // A box's size and type; End fills the size in.
    size_t Begin(const char* type) {
        size_t at = out_.size();
        U32(0);
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(type[i]));
        return at;
    }
    size_t BeginFull(const char* type, uint32_t flags) {
        size_t at = Begin(type);
        U32(flags);  // version 0
        return at;
    }
    void End(size_t at) {
        uint32_t size = static_cast<uint32_t>(out_.size() - at);
        for (int i = 0; i < 4; ++i)
            out_[at + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    }
    void Matrix() {
        const uint32_t unity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
        for (uint32_t v : unity)
            U32(v);
    }
    size_t size() const { return out_.size(); }
    std::vector<uint8_t>& bytes() { return out_; }

private:
    std::vector<uint8_t> out_;
};

void SampleEntry(Boxes* b, int width, int height) {
    size_t entry = b->Begin("QVH3");
    b->Zeros(6);
    b->U16(1);  // data reference
    b->Zeros(16);
    b->U16(static_cast<uint32_t>(width));
    b->U16(static_cast<uint32_t>(height));
    b->U32(0x480000);  // 72 dpi
    b->U32(0x480000);
    b->U32(0);
    b->U16(1);  // frames per sample
    b->Zeros(32);  // compressor name
    b->U16(0x18);
    b->U16(0xffff);
    b->End(entry);
}

void SampleTable(Boxes* b, int width, int height, uint32_t scale,
                 const std::vector<Mp4Frame>& frames, uint32_t chunk_offset) {
    size_t stbl = b->Begin("stbl");
    size_t stsd = b->BeginFull("stsd", 0);
    b->U32(1);
    SampleEntry(b, width, height);
    b->End(stsd);
    size_t stts = b->BeginFull("stts", 0);
    b->U32(1);
    b->U32(static_cast<uint32_t>(frames.size()));
    b->U32(scale);
    b->End(stts);
    size_t stss = b->BeginFull("stss", 0);
    size_t keys = 0;
    for (const Mp4Frame& f : frames)
        keys += f.key ? 1 : 0;
    b->U32(static_cast<uint32_t>(keys));
    for (size_t n = 0; n < frames.size(); ++n)
        if (frames[n].key)
            b->U32(static_cast<uint32_t>(n + 1));
    b->End(stss);
    size_t stsc = b->BeginFull("stsc", 0);
    b->U32(1);
    b->U32(1);
    b->U32(static_cast<uint32_t>(frames.size()));
    b->U32(1);
    b->End(stsc);
    size_t stsz = b->BeginFull("stsz", 0);
    b->U32(0);
    b->U32(static_cast<uint32_t>(frames.size()));
    for (const Mp4Frame& f : frames)
        b->U32(static_cast<uint32_t>(f.bytes.size()));
    b->End(stsz);
    size_t stco = b->BeginFull("stco", 0);
    b->U32(1);
    b->U32(chunk_offset);
    b->End(stco);
    b->End(stbl);
}

void Movie(Boxes* b, int width, int height, uint32_t rate, uint32_t scale,
           const std::vector<Mp4Frame>& frames, uint32_t chunk_offset) {
    const uint32_t duration = static_cast<uint32_t>(frames.size()) * scale;
    size_t moov = b->Begin("moov");
    size_t mvhd = b->BeginFull("mvhd", 0);
    b->Zeros(8);
    b->U32(rate);
    b->U32(duration);
    b->U32(0x10000);
    b->U16(0x100);
    b->Zeros(10);
    b->Matrix();
    b->Zeros(24);
    b->U32(2);  // next track
    b->End(mvhd);
    size_t trak = b->Begin("trak");
    size_t tkhd = b->BeginFull("tkhd", 3);
    b->Zeros(8);
    b->U32(1);  // track 1
    b->U32(0);
    b->U32(duration);
    b->Zeros(16);
    b->Matrix();
    b->U32(static_cast<uint32_t>(width) << 16);
    b->U32(static_cast<uint32_t>(height) << 16);
    b->End(tkhd);
    size_t mdia = b->Begin("mdia");
    size_t mdhd = b->BeginFull("mdhd", 0);
    b->Zeros(8);
    b->U32(rate);
    b->U32(duration);
    b->U16(0x55c4);  // "und"
    b->U16(0);
    b->End(mdhd);
    size_t hdlr = b->BeginFull("hdlr", 0);
    b->U32(0);
    for (char c : std::string("vide"))
        b->U8(static_cast<uint8_t>(c));
    b->Zeros(12);
    for (char c : std::string("Video"))
        b->U8(static_cast<uint8_t>(c));
    b->U8(0);
    b->End(hdlr);
    size_t minf = b->Begin("minf");
    size_t vmhd = b->BeginFull("vmhd", 1);
    b->Zeros(8);
    b->End(vmhd);
    size_t dinf = b->Begin("dinf");
    size_t dref = b->BeginFull("dref", 0);
    b->U32(1);
    size_t url = b->BeginFull("url ", 1);  // the data are in this file
    b->End(url);
    b->End(dref);
    b->End(dinf);
    SampleTable(b, width, height, scale, frames, chunk_offset);
    b->End(minf);
    b->End(mdia);
    b->End(trak);
    b->End(moov);
}

}  // namespace

std::vector<uint8_t> MakeMp4(int width, int height, uint32_t rate, uint32_t scale,
                             const std::vector<Mp4Frame>& frames) {
    // The media data first and the movie box after them, as recorders write
    // files: a demuxer reads to the end of the file either way.
    Boxes b;
    size_t ftyp = b.Begin("ftyp");
    for (const char* brand : {"isom", "\0\0\2\0", "isom", "mp41"})
        for (int i = 0; i < 4; ++i)
            b.U8(static_cast<uint8_t>(brand[i]));
    b.End(ftyp);
    size_t mdat = b.Begin("mdat");
    const uint32_t chunk_offset = static_cast<uint32_t>(b.size());
    for (const Mp4Frame& f : frames)
        b.Bytes(f.bytes);
    b.End(mdat);
    Movie(&b, width, height, rate, scale, frames, chunk_offset);
    return std::move(b.bytes());
}

}  // namespace qvtest
