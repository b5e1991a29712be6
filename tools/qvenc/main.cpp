// qvenc: encodes a Y4M file (8-bit 4:2:0) into an IVF file of Quorvane frames.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/Ivf.h"
#include "tools/common/Y4m.h"
#include "tools/qvenc/CommandLine.h"
#include "tools/qvenc/ContextDecoder.h"
#include "tools/qvenc/Encoder.h"

namespace {

const char kTypeLetters[] = "IPDE";

struct Totals {
    int frames = 0;
    int64_t bits = 0;
    double psnr[3] = {0, 0, 0};
};

int Run(const qv::EncoderOptions& options) {
    qv::Y4mReader reader;
    if (!reader.Open(options.input)) {
        std::fprintf(stderr, "qvenc: %s: %s\n", options.input.c_str(), reader.error().c_str());
        return 1;
    }
    const qv::Y4mInfo& info = reader.info();
    qv::EncoderConfig config = options.config;
    config.rate = info.rate;
    config.scale = info.scale;

    qv::IvfHeader header;
    header.width = static_cast<uint16_t>(info.width);
    header.height = static_cast<uint16_t>(info.height);
    header.rate = info.rate;
    header.scale = info.scale;
    qv::IvfWriter writer;
    if (!writer.Open(options.output, header)) {
        std::fprintf(stderr, "qvenc: cannot create %s\n", options.output.c_str());
        return 1;
    }
    qv::Y4mWriter recon_writer;
    if (!options.recon.empty() && !recon_writer.Open(options.recon, info)) {
        std::fprintf(stderr, "qvenc: cannot create %s\n", options.recon.c_str());
        return 1;
    }
    qv::ContextDecoder verifier;

    qv::Encoder encoder(config, info.width, info.height);
    qv::YuvPicture picture;
    std::vector<uint8_t> frame;
    Totals totals;
    for (int index = 0; options.frames < 0 || totals.frames < options.frames; ++index) {
        qv::Y4mStatus status = reader.ReadFrame(&picture);
        if (status == qv::Y4mStatus::kEnd)
            break;
        if (status == qv::Y4mStatus::kError) {
            std::fprintf(stderr, "qvenc: %s: %s\n", options.input.c_str(),
                         reader.error().c_str());
            return 1;
        }
        if (index < options.start)
            continue;
        qv::FrameResult result;
        encoder.EncodeFrame(picture, &frame, &result);
        if (!writer.WriteFrame(frame.data(), frame.size(), static_cast<uint64_t>(totals.frames))) {
            std::fprintf(stderr, "qvenc: cannot write %s\n", options.output.c_str());
            return 1;
        }
        const qv::BorderedPicture& recon = encoder.reconstruction();
        if (!options.recon.empty() &&
            !recon_writer.WritePlanes(recon.origin(0), recon.luma_stride(), recon.origin(1),
                                      recon.origin(2), recon.chroma_stride())) {
            std::fprintf(stderr, "qvenc: cannot write %s\n", options.recon.c_str());
            return 1;
        }
        if (options.verify) {
            std::string where;
            qv::DecodedFrame decoded = verifier.Decode(frame.data(), frame.size());
            if (!qv::FrameEqualsReconstruction(decoded, recon, &where)) {
                std::fprintf(stderr, "qvenc: frame %d: decoder differs from reconstruction: %s\n",
                             totals.frames, where.c_str());
                return 1;
            }
        }
        if (!options.quiet)
            std::printf("frame %4d %c q=%2d %8lld bits  PSNR Y %6.2f U %6.2f V %6.2f\n",
                        totals.frames, kTypeLetters[result.type], result.quant,
                        static_cast<long long>(result.bits), result.psnr[0], result.psnr[1],
                        result.psnr[2]);
        ++totals.frames;
        totals.bits += result.bits;
        for (int p = 0; p < 3; ++p)
            totals.psnr[p] += result.psnr[p];
    }
    if (!writer.Close()) {
        std::fprintf(stderr, "qvenc: cannot finish %s\n", options.output.c_str());
        return 1;
    }
    recon_writer.Close();
    if (totals.frames == 0) {
        std::fprintf(stderr, "qvenc: no pictures encoded\n");
        return 1;
    }
    double n = totals.frames;
    double seconds = n * info.scale / info.rate;
    std::printf("%d frames, %lld bytes: %.1f kbit/s, %.4f bits/pixel; average PSNR Y %.2f "
                "U %.2f V %.2f dB%s\n",
                totals.frames, static_cast<long long>(totals.bits / 8),
                static_cast<double>(totals.bits) / seconds / 1000.0,
                static_cast<double>(totals.bits) / (n * info.width * info.height),
                totals.psnr[0] / n, totals.psnr[1] / n, totals.psnr[2] / n,
                options.verify ? "; decoder output verified" : "");
    if (options.stats)
        std::printf("%s", encoder.stats().Report().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qv::EncoderOptions options;
    std::string error;
    switch (qv::ParseCommandLine(argc, argv, &options, &error)) {
    case qv::ParseResult::kHelp:
        std::printf("%s", qv::UsageText());
        return 0;
    case qv::ParseResult::kError:
        std::fprintf(stderr, "qvenc: %s\n%s", error.c_str(), qv::UsageText());
        return 2;
    case qv::ParseResult::kRun:
        break;
    }
    return Run(options);
}
