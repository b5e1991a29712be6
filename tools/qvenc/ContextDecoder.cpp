#include "tools/qvenc/ContextDecoder.h"

#include <cstddef>
#include <vector>

#include "color/DecompressContextRecord.h"
#include "decoder/H263Decoder.h"
#include "framework/CFAllocatorImpl.h"
#include "plugin/DecompressDispatch.h"
#include "plugin/StreamContext.h"

namespace qv {

ContextDecoder::ContextDecoder() {
    if (CFAllocator_CreateComponentSingleton(&allocator_) != 0)
        allocator_ = nullptr;
    else
        context_ = OpenFirstContext(allocator_);
}

ContextDecoder::~ContextDecoder() {
    DecompressClose(context_);
    if (allocator_ != nullptr)
        CFAllocator_FreeComponentSingleton(allocator_);
}

DecodedFrame ContextDecoder::Decode(const uint8_t* data, size_t size) {
    DecodedFrame frame;
    if (allocator_ == nullptr) {
        frame.status = kStreamOpenFailed;
        return frame;
    }
    std::vector<unsigned char> bytes(data, data + size);
    StreamFrame_t header;
    frame.status = DecompressStreamFrame(&context_, allocator_, bytes.data(),
                                         static_cast<unsigned>(size), nullptr, &header);
    frame.type = static_cast<int>(header.type);
    frame.width = static_cast<int>(header.width);
    frame.height = static_cast<int>(header.height);
    if (frame.status != 0)
        return frame;
    const DecompressContext_t* ctx = static_cast<const DecompressContext_t*>(context_);
    frame.planes[0] = ctx->planes->y_plane;
    frame.planes[1] = ctx->planes->u_plane;
    frame.planes[2] = ctx->planes->v_plane;
    frame.luma_stride = ctx->luma_stride;
    frame.chroma_stride = ctx->chroma_stride;
    return frame;
}

bool FrameEqualsReconstruction(const DecodedFrame& frame, const qvenc::PictureView& recon,
                               std::string* where) {
    if (frame.status != 0 || frame.width != recon.width || frame.height != recon.height) {
        *where = "frame status " + std::to_string(frame.status) + ", size " +
                 std::to_string(frame.width) + "x" + std::to_string(frame.height);
        return false;
    }
    static const char* const kPlaneNames[3] = {"Y", "U", "V"};
    for (int p = 0; p < 3; ++p) {
        int w = qvenc::PaddedSize(recon.width) / (p == 0 ? 1 : 2);
        int h = qvenc::PaddedSize(recon.height) / (p == 0 ? 1 : 2);
        int stride = p == 0 ? frame.luma_stride : frame.chroma_stride;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int got = frame.planes[p][static_cast<ptrdiff_t>(y) * stride + x];
                int want = recon.planes[p][static_cast<ptrdiff_t>(y) * recon.strides[p] + x];
                if (got != want) {
                    *where = std::string(kPlaneNames[p]) + " sample (" + std::to_string(x) +
                             ", " + std::to_string(y) + "): decoded " + std::to_string(got) +
                             ", reconstructed " + std::to_string(want);
                    return false;
                }
            }
    }
    return true;
}

}  // namespace qv
