// Stands in for the PNG muxer in builds without libdeflate: the option stays
// known and says why it cannot be used.
#include "tools/qvdec/Muxer.h"

namespace qvdec {
namespace {

class PngMissing : public Muxer {
public:
    bool Open(const std::string&, const StreamInfo&) override {
        return Fail("this qvdec was built without libdeflate, so it cannot write PNG files");
    }
    bool Write(const DecodedFrame&) override { return false; }
    bool Close(bool) override { return true; }
};

}  // namespace

std::unique_ptr<Muxer> CreatePngMuxer(const MuxerOptions&) {
    return std::make_unique<PngMissing>();
}
bool PngAvailable() { return false; }

}  // namespace qvdec
