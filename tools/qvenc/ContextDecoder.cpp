/*
 * Decodes the encoder's frames and compares the result, sample by sample, with the picture the
 * encoder reconstructed. Decode hands out pointers into the decoder's current picture instead of a
 * copy, so FrameEqualsReconstruction has to run before the next frame is decoded.
 */
#include "tools/qvenc/ContextDecoder.h"

#include <cstddef>
#include <vector>

#include "decoder/H263Decoder.h"

namespace qv {

ContextDecoder::ContextDecoder() { decoder_.Open(); }

DecodedFrame ContextDecoder::Decode(const uint8_t* data, size_t size) {
    DecodedFrame frame;
    // The copy gives the decoder a writable buffer, so the caller's const bytes stay untouched.
    std::vector<unsigned char> bytes(data, data + size);
    StreamFrame_t header;
    frame.status = decoder_.Decode(bytes.data(), static_cast<unsigned>(size), &header);
    frame.type = static_cast<int>(header.type);
    frame.width = static_cast<int>(header.width);
    frame.height = static_cast<int>(header.height);
    // After a failure the planes stay null and the strides 0; FrameEqualsReconstruction tests the
    // status before it touches them.
    if (frame.status != kDecodeOk)
        return frame;
    const DecompressPicture_t shown = decoder_.Picture();
    for (int p = 0; p < 3; ++p)
        frame.planes[p] = shown.planes[p];
    frame.luma_stride = shown.strides[0];
    frame.chroma_stride = shown.strides[1];
    return frame;
}

bool FrameEqualsReconstruction(const DecodedFrame& frame, const qvenc::PictureView& recon,
                               std::string* where) {
    // Equal sizes are required before the loops, which take their bounds from recon alone.
    if (frame.status != kDecodeOk || frame.width != recon.width || frame.height != recon.height) {
        *where = "frame status " + std::to_string(frame.status) + ", size " +
                 std::to_string(frame.width) + "x" + std::to_string(frame.height);
        return false;
    }
    static const char* const kPlaneNames[3] = {"Y", "U", "V"};
    for (int p = 0; p < 3; ++p) {
        // Chroma planes have half the padded size in each direction.
        int w = qvenc::PaddedSize(recon.width) / (p == 0 ? 1 : 2);
        int h = qvenc::PaddedSize(recon.height) / (p == 0 ? 1 : 2);
        int stride = p == 0 ? frame.luma_stride : frame.chroma_stride;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The row offset is computed in ptrdiff_t, so y * stride cannot overflow an int.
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
