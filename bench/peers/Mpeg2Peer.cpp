/*
 * Feeds a whole stream to libmpeg2 and steps its parser, counting output pictures and optionally
 * summing their luma error. Load must return true first, since DecodePass uses the pointers and
 * the decoder it sets up. That one decoder serves every pass.
 */
#include "bench/peers/Mpeg2Peer.h"

Mpeg2Peer::~Mpeg2Peer() {
    if (decoder_ != nullptr)
        close_(decoder_);
}

bool Mpeg2Peer::Load(bool simd) {
    if (!copy_.Load("libmpeg2.so.0"))
        return false;
    auto accel = copy_.Symbol<decltype(&mpeg2_accel)>("mpeg2_accel");
    init_ = copy_.Symbol<decltype(&mpeg2_init)>("mpeg2_init");
    info_ = copy_.Symbol<decltype(&mpeg2_info)>("mpeg2_info");
    close_ = copy_.Symbol<decltype(&mpeg2_close)>("mpeg2_close");
    buffer_ = copy_.Symbol<decltype(&mpeg2_buffer)>("mpeg2_buffer");
    parse_ = copy_.Symbol<decltype(&mpeg2_parse)>("mpeg2_parse");
    if (!accel || !init_ || !info_ || !close_ || !buffer_ || !parse_)
        return false;
    // The first call fixes the level for this copy: detected, or none.
    accel_ = accel(simd ? MPEG2_ACCEL_DETECT : 0);
    decoder_ = init_();
    return decoder_ != nullptr;
}

int Mpeg2Peer::DecodePass(const std::vector<uint8_t>& stream, LumaError* error) {
    // mpeg2_buffer takes non-const pointers, hence the cast.
    uint8_t* begin = const_cast<uint8_t*>(stream.data());
    buffer_(decoder_, begin, begin + stream.size());
    const mpeg2_info_t* info = info_(decoder_);
    int pictures = 0;
    for (;;) {
        switch (parse_(decoder_)) {
        // The parser wants more input; as the stream was handed over in one piece, this ends the
        // pass.
        case STATE_BUFFER:
            return pictures;
        case STATE_SLICE:
        case STATE_END:
        case STATE_INVALID_END:
            // Null while no picture is ready for display, as when a reference picture is held back
            // for reordering.
            if (info->display_fbuf != nullptr) {
                // The count before the increment is the picture's index in display order.
                if (error != nullptr)
                    error->Add(static_cast<size_t>(pictures), info->display_fbuf->buf[0],
                               static_cast<ptrdiff_t>(info->sequence->width));
                ++pictures;
            }
            break;
        default:
            break;
        }
    }
}
