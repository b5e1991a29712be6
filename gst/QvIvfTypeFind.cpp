/*
 * Recognizes IVF files of this codec by their header: the registered callback peeks it from offset
 * 0, and suggests the caps only if it decodes.
 */
#include "gst/QvIvfTypeFind.h"

#include <string>

#include "formats/Ivf.h"

namespace {

constexpr char kQuorvaneIvfCaps[] = "application/x-quorvane-ivf";

void FindQuorvaneIvf(GstTypeFind* find, gpointer) {
    const guint8* bytes = gst_type_find_peek(find, 0, qv::kIvfFileHeaderSize);
    qv::IvfHeader header;
    std::string error;
    // The null test comes first because the peek yields null when the data is shorter than a file
    // header.
    if (bytes == nullptr || !qv::DecodeIvfHeader(bytes, &header, &error))
        return;
    GstCaps* caps = gst_caps_new_empty_simple(kQuorvaneIvfCaps);
    gst_type_find_suggest(find, GST_TYPE_FIND_MAXIMUM, caps);
    gst_caps_unref(caps);
}

}  // namespace

gboolean QvRegisterIvfTypeFind(GstPlugin* plugin) {
    GstCaps* caps = gst_caps_new_empty_simple(kQuorvaneIvfCaps);
    gboolean done = gst_type_find_register(plugin, "qvivf", GST_RANK_PRIMARY + 1, FindQuorvaneIvf,
                                           "ivf", caps, nullptr, nullptr);
    gst_caps_unref(caps);
    return done;
}
