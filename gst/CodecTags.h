// The tags that name our codec for players and tag readers, shared by the
// decoder and the encoder.
#pragma once

#include <gst/gst.h>

namespace qvgst {

// A new tag list (the caller's) holding the codec's name.
inline GstTagList* NewCodecTags() {
    return gst_tag_list_new(GST_TAG_VIDEO_CODEC, "Quorvane video (an H.263 variant)", nullptr);
}

}  // namespace qvgst
