// One frame: picture header, the macroblock layer of its picture type, the
// reader's error collected once, then the outputs and the reference switch.
#include <cstring>

#include "decoder/CodeTables.h"
#include "decoder/DecodeInstance.h"
#include "decoder/H263Decoder.h"
#include "decoder/MacroblockLayer.h"
#include "decoder/PictureHeader.h"

namespace {

// The macroblock layer of an intra picture. Ends early only when a failed
// MCBPC lookup would repeat forever (see ReadMcbpc); the reader's error then
// is the frame's result.
void DecodeIntraPicture(DecodeInstance_t* d, const Picture_t* picture) {
    // Every macroblock is written, none from the other buffer.
    std::memset(d->mb_same, 0, static_cast<size_t>(d->mb_count));
    MacroblockState_t s;
    BeginMacroblockState(&s, d, picture);
    const void* mcbpc_tree = d->support->mcbpc_intra_table;
    MacroblockWalk_t w;
    for (BeginMacroblockWalk(d, &w); !MacroblockWalkDone(d, &w); NextMacroblock(d, &w)) {
        NoteIntactMacroblock(d, w.index);
        do {
            if (!ReadMcbpc(&s, mcbpc_tree, kMcbpcIntraStuffing))
                return;
        } while (s.mcbpc == kMcbpcIntraStuffing);
        ReadCbpy(&s);
        if (s.mcbpc & 4)
            ApplyDquant(&s);
        DecodeIntraMacroblock(&s, &w);
        d->mb_quant[w.index] = s.quant;
    }
}

}  // namespace

int H263DecompressFrame(void* decoder, unsigned char* data, int len,
                        unsigned char*** planes_out, int* luma_stride_out,
                        int* chroma_stride_out) {
    auto* d = static_cast<DecodeInstance_t*>(decoder);
    // A negative length holds no frame; it is refused like an empty one.
    const unsigned bytes = len > 0 ? static_cast<unsigned>(len) : 0u;
    Picture_t picture;
    d->damaged_mb = -1;
    int result = ParseFrameStart(d->fifo, data, bytes, &picture);
    if (result != kDecodeOk)
        return result;
    // Coded sizes are compared, not padded ones.
    if (picture.width != d->width || picture.height != d->height)
        return kDecodeSizeChange;
    d->damaged_mb = 0;
    d->damaged_type = picture.picture_type;

    switch (picture.picture_type) {
    case kPictureIntra:
        DecodeIntraPicture(d, &picture);
        break;
    case kPictureInter:
    case kPictureDisposable:
        result = DecodeInterPicture(d, &picture);
        if (result != kDecodeOk)
            return result;
        break;
    default:  // kPictureEmpty: no macroblocks, the buffer stays as it was
        break;
    }

    result = GetLastFifoError(d->fifo);
    if (result != kFifoOk)
        return result;
    d->damaged_mb = -1;
    ++d->frame_count;
    *luma_stride_out = d->luma_stride;
    *chroma_stride_out = d->chroma_stride;
    *planes_out = d->planes[d->cur_buffer];
    d->shown_type = picture.picture_type;
    // A disposable picture leaves the reference as it was, so the next
    // picture decodes into the same buffer.
    if (picture.picture_type != kPictureDisposable)
        d->cur_buffer = 1 - d->cur_buffer;
    return kDecodeOk;
}
