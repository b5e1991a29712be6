// The tasks of the comparison and the rows that pair them. Our side runs at
// the C level (feature mask 0) and at the best level the CPU has; each peer
// at its C path and its SIMD path.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <libyuv/convert_argb.h>
#include <libyuv/cpu_id.h>

#include "bench/peers/Bench.h"
#include "framework/CpuFeatures.h"

namespace {

// Keeps the compiler from dropping a copy nobody reads.
inline void Touch(void* p) { asm volatile("" : : "g"(p) : "memory"); }

// The name of the highest level whose features are all in `flags`.
const char* LevelName(unsigned flags) {
    // The last match wins, so the table has to run from the lowest level to the highest. Entries
    // without flags would match any CPU and are passed over, which leaves "c" when nothing else
    // fits.
    const char* name = "c";
    for (int i = 0; i < kCpuLevelCount; ++i)
        if ((kCpuLevels[i].flags & flags) == kCpuLevels[i].flags && kCpuLevels[i].flags != 0)
            name = kCpuLevels[i].name;
    return name;
}

// An unknown name gives 0, the same mask as the C level.
unsigned LevelFlags(const char* name) {
    for (int i = 0; i < kCpuLevelCount; ++i)
        if (std::strcmp(kCpuLevels[i].name, name) == 0)
            return kCpuLevels[i].flags;
    return 0;
}

// The attribute makes the compiler check the arguments against the format string. Results over 127
// characters are cut off, so longer notes are joined from several calls.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Indexed by the `simd` loop variable, like mpeg2_ and jpeg_.
const char* kLevelNames[2] = {"C", "SIMD"};

// libyuv's BGRA (its ARGB: B, G, R, A in memory) of the decoder's planes.
void LibyuvBgra(OurDecoder* d) {
    // Writes into the decoder's own BGRA buffer, the one its BgraStep result is read from; the
    // stride is in bytes, four to a pixel.
    libyuv::I420ToARGB(d->y(), d->luma_stride(), d->u(), d->chroma_stride(), d->v(),
                       d->chroma_stride(), d->bgra(), 4 * d->width(), d->width(), d->height());
}

// Sets libyuv's level before a task's passes: libyuv keeps one process-wide
// mask, and setting it runs CPUID, which a virtual machine traps (about 10 µs
// each), so it stays out of the timed passes. -1: every feature it detects.
std::function<void()> MaskLibyuv(int mask) {
    // Nothing is masked here: the returned function does it when it is called as the task's
    // `enter`.
    return [mask] { libyuv::MaskCpuFlags(mask); };
}

}  // namespace

// Rows refer to tasks by the index returned here. It stays valid while tasks_ grows, as a pointer
// into the vector would not.
size_t Bench::AddTask(const std::string& name, std::function<void()> pass, double items,
                      std::function<void()> enter, bool fastest) {
    tasks_.push_back(Task{name, std::move(pass), items, std::move(enter), fastest});
    return tasks_.size() - 1;
}

OurDecoder* Bench::OpenOurs(const OurStream& stream, unsigned flags) {
    auto decoder = std::make_unique<OurDecoder>();
    if (!decoder->Open(&stream.frames, stream.width, stream.height, flags)) {
        std::fprintf(stderr, "qv_peers: %s does not decode at level %s\n", stream.label.c_str(),
                     LevelName(flags));
        return nullptr;
    }
    // decoders_ owns the decoder, and tasks keep the raw pointer. Growing the vector moves only
    // the unique_ptrs, so that pointer holds as long as the Bench does.
    decoders_.push_back(std::move(decoder));
    return decoders_.back().get();
}

bool Bench::AddDecodeTasks() {
    const unsigned best = GetDetectedCpuFeatures();
    std::printf("our levels: C and %s\n", LevelName(best));
    for (size_t i = 0; i < decode_ours_.size(); ++i) {
        const OurStream& stream = decode_ours_[i];
        const std::vector<uint8_t>& peer = decode_peer_[i];
        const Clip& clip = *stream.clip;
        LumaError peer_error(clip);
        // One untimed pass through the SIMD copy counts the peer's pictures and collects its luma
        // error; both rows of the pair show that PSNR.
        const int pictures = mpeg2_[1].DecodePass(peer, &peer_error);
        // Both sides must yield the same number of pictures, or their times per picture would
        // cover different material.
        if (pictures != static_cast<int>(stream.frames.size())) {
            std::fprintf(stderr, "qv_peers: the MPEG-2 stream of %s gave %d pictures, not %zu\n",
                         stream.label.c_str(), pictures, stream.frames.size());
            return false;
        }
        const double our_bpp = BitsPerPixel(stream.bytes, stream.frames.size(), stream.width,
                                            stream.height);
        const double peer_bpp = BitsPerPixel(peer.size(), pictures, stream.width, stream.height);
        for (int simd = 0; simd < 2; ++simd) {
            OurDecoder* ours = OpenOurs(stream, simd ? best : 0);
            if (ours == nullptr)
                return false;
            const std::string note =
                Format("bpp %.3f / %.3f", our_bpp, peer_bpp) +
                Format(", luma %.2f / %.2f dB", ours->Psnr(clip), peer_error.Psnr()) +
                Format(", %zu pictures", stream.frames.size());
            Comparison row{"decode " + stream.label, kLevelNames[simd], note};
            // At the same bits: no slower than the peer, at C as with SIMD; at
            // the same PSNR (the peer spends more bits): 0.6 of its time with
            // SIMD.
            const bool same_psnr = stream.label.find("PSNR") != std::string::npos;
            // The goal is our time as a share of the peer's. A label containing "PSNR" gets 0 at C
            // and 0.6 with SIMD; any other label gets 1 at both levels.
            row.goal = same_psnr ? (simd ? 0.6 : 0) : 1;
            row.ours = AddTask(
                "ours", [ours] { ours->DecodePass(false); }, stream.frames.size());
            // The tasks run long after this loop has ended. `mpeg2` points into a member array and
            // `&peer` refers to the deque element, not to the local name, so both are still there.
            Mpeg2Peer* mpeg2 = &mpeg2_[simd];
            row.peer = AddTask(
                "libmpeg2", [mpeg2, &peer] { mpeg2->DecodePass(peer); }, pictures);
            rows_.push_back(row);
        }
    }
    return true;
}

bool Bench::AddIntraTasks() {
    const unsigned best = GetDetectedCpuFeatures();
    const Clip& clip = clips_.front();
    for (const OurStream& stream : intra_) {
        // The JPEGs are made once, at the quality that comes nearest to our stream's size, and
        // both levels decode the same set. That keeps the two rows comparable.
        const int quality = jpeg_[1].QualityForSize(clip, stream.bytes);
        jpegs_.push_back(jpeg_[1].Encode(clip, quality));
        const JpegSet* jpegs = &jpegs_.back();
        if (jpegs->size() != stream.frames.size()) {
            std::fprintf(stderr, "qv_peers: %s: %zu JPEGs for %zu frames\n", stream.label.c_str(),
                         jpegs->size(), stream.frames.size());
            return false;
        }
        std::string note = Format("bytes %.0f / %.0f", static_cast<double>(stream.bytes),
                                  static_cast<double>(TotalBytes(*jpegs))) +
                           " (JPEG quality " + std::to_string(quality) + ")";
        for (int simd = 0; simd < 2; ++simd) {
            OurDecoder* ours = OpenOurs(stream, simd ? best : 0);
            if (ours == nullptr)
                return false;
            // `note` lives outside the loop, so the PSNR is added on the C turn only and the SIMD
            // row inherits it. Adding it on each turn would show it twice in the second row.
            if (simd == 0)
                note += Format(", luma %.2f / %.2f dB", ours->Psnr(clip),
                               jpeg_[1].Psnr(*jpegs, clip));
            Comparison row{"intra " + stream.label, kLevelNames[simd], note};
            row.goal = simd ? 0.7 : 0;
            row.ours = AddTask(
                "ours", [ours] { ours->DecodePass(false); }, stream.frames.size());
            JpegPeer* jpeg = &jpeg_[simd];
            row.peer = AddTask(
                "libjpeg-turbo", [jpeg, jpegs] { jpeg->DecodePass(*jpegs); }, jpegs->size());
            rows_.push_back(row);
        }
    }
    return true;
}

bool Bench::AddColourTasks() {
    // Without a decode pair there is no picture to convert; that is no error, and the rows are
    // left out.
    if (decode_ours_.empty())
        return true;
    const OurStream& stream = decode_ours_.front();
    const unsigned best = GetDetectedCpuFeatures();
    struct Level {
        const char* label;
        unsigned ours;
        int libyuv;
        double goal;
    };
    // This only picks the label. The first row runs our best level against all of libyuv's
    // features either way.
    const bool avx2 = (best & kCpuAvx2) && libyuv::TestCpuFlag(libyuv::kCpuHasAVX2);
    // libyuv takes a feature word of zero to mean that detection has not run yet, and would detect
    // everything again. Keeping kCpuInitialized in the mask makes the restricted levels, the C one
    // above all, stick.
    const Level levels[] = {
        {avx2 ? "ours avx2, libyuv AVX2" : "ours best, libyuv all", best, -1, 0.8},
        {"ours sse2, libyuv SSSE3", LevelFlags("sse2"),
         libyuv::kCpuInitialized | libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 |
             libyuv::kCpuHasSSSE3,
         1},
        {"C", 0, libyuv::kCpuInitialized, 0},
    };
    const std::string note = "the same decoded planes";
    for (const Level& level : levels) {
        // Both tasks of a row use this one decoder, so they convert the same planes into the same
        // buffer.
        OurDecoder* d = OpenOurs(stream, level.ours);
        if (d == nullptr)
            return false;
        Comparison row{"BGRA picture " + stream.label, level.label, note};
        row.goal = level.goal;
        row.ours = AddTask(
            "ours BGRA", [d] { d->BgraStep(); }, 1);
        row.peer = AddTask("libyuv I420ToARGB", [d] { LibyuvBgra(d); }, 1, MaskLibyuv(level.libyuv));
        rows_.push_back(row);
    }
    // Decode plus BGRA against the floor: a copy of the BGRA picture, between
    // two page-aligned buffers of its own, warmed by the calibration pass and
    // taken as the fastest copy of each round.
    OurDecoder* best_decoder = decoders_.back().get();
    // The decoder opened last is that of the final entry in `levels`, the C one. Only its picture
    // is needed, as bytes to copy, and it must be converted before the buffer is read.
    best_decoder->BgraStep();
    // The cast comes first so that the product is computed in size_t. A 352 x 288 picture takes
    // 405504 bytes.
    const size_t bytes = static_cast<size_t>(stream.width) * stream.height * 4;
    copy_source_.assign(best_decoder->bgra(), best_decoder->bgra() + bytes);
    copy_target_.assign(bytes, 0);
    // Both rows below share this one task. Its item is one picture, and theirs are the stream's
    // frames, so the two sides compare per picture.
    const size_t memcpy_task = AddTask(
        "memcpy BGRA",
        [this] {
            std::memcpy(copy_target_.data(), copy_source_.data(), copy_target_.size());
            Touch(copy_target_.data());
        },
        1, nullptr, true);
    for (int simd = 0; simd < 2; ++simd) {
        OurDecoder* d = OpenOurs(stream, simd ? best : 0);
        if (d == nullptr)
            return false;
        Comparison row{"decode+BGRA " + stream.label + " vs memcpy", kLevelNames[simd],
                       "peer column: memcpy of the BGRA picture"};
        // With SIMD, decoding and converting a picture may take eight times as long as copying it.
        row.goal = simd ? 8 : 0;
        row.ours = AddTask(
            "ours decode+BGRA", [d] { d->DecodePass(true); }, stream.frames.size());
        row.peer = memcpy_task;
        rows_.push_back(row);
    }
    return true;
}

bool Bench::AddLadderTasks() {
    const unsigned best = GetDetectedCpuFeatures();
    auto add = [this](const std::string& name, std::function<void()> pass, double items,
                      std::function<void()> enter) {
        // These indices count within ladder_tasks_, which Run measures separately, so AddTask,
        // which fills tasks_, does not serve here.
        ladder_tasks_.push_back(Task{name, std::move(pass), items, std::move(enter), false});
        return ladder_tasks_.size() - 1;
    };
    for (const OurStream& stream : ladder_) {
        LadderRow row;
        row.size = std::to_string(stream.width) + " x " + std::to_string(stream.height);
        row.bpp = BitsPerPixel(stream.bytes, stream.frames.size(), stream.width, stream.height);
        // Items are pixels here, not pictures, so that sizes can be compared: 10 frames of 1920 x
        // 1080 count as 20736000.
        const double pixels = static_cast<double>(stream.frames.size()) * stream.width *
                              stream.height;
        for (int simd = 0; simd < 2; ++simd) {
            OurDecoder* d = OpenOurs(stream, simd ? best : 0);
            if (d == nullptr)
                return false;
            (simd ? row.simd_task : row.c_task) =
                add(row.size, [d] { d->DecodePass(false); }, pixels, nullptr);
            // The C turn adds the decode task alone; the BGRA pair is measured once, on the
            // decoder of the best level.
            if (simd == 0)
                continue;
            const double picture = static_cast<double>(stream.width) * stream.height;
            row.bgra_task = add(row.size + " BGRA", [d] { d->BgraStep(); }, picture, nullptr);
            // The mask is process-wide and the colour tasks may have left it narrowed, so this
            // task asks for every feature again.
            row.libyuv_task = add(row.size + " libyuv", [d] { LibyuvBgra(d); }, picture,
                                  MaskLibyuv(-1));
        }
        ladder_rows_.push_back(row);
    }
    return true;
}
