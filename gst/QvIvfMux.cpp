// The IVF muxer: a file header from the first caps, then each frame behind
// its 12-byte header; at the end the header again with the frame count,
// where downstream can seek back to it.

/**
 * SECTION:element-qvivfmux
 * @title: qvivfmux
 *
 * Writes Quorvane video frames into an IVF file, the form qvdec, qvivfdemux
 * and the other Quorvane tools read. The file header takes the picture size
 * of the first caps and their frame rate as its time base (milliseconds
 * when the caps give none); every frame is stamped with its running time in
 * that time base. When downstream can seek (a file), the frame count is
 * written into the header at the end.
 *
 * ## Example pipelines
 * |[
 * gst-launch-1.0 videotestsrc num-buffers=60 ! qvh3enc ! qvivfmux ! filesink location=test.ivf
 * ]| Encodes 60 test pictures into an IVF file.
 * |[
 * gst-launch-1.0 filesrc location=clip.mkv ! matroskademux ! qvivfmux ! filesink location=clip.ivf
 * ]| Moves the video of a Matroska file into an IVF file, frame for frame.
 */
#include "gst/QvIvfMux.h"

#include <cstdint>

#include "formats/Ivf.h"

GST_DEBUG_CATEGORY_STATIC(qv_ivf_mux_debug);
#define GST_CAT_DEFAULT qv_ivf_mux_debug

struct _GstQvIvfMux {
    GstElement parent;
    GstPad* sinkpad;
    GstPad* srcpad;
    // Streaming-thread state, reset when the element starts.
    gboolean have_header;
    guint16 width;
    guint16 height;
    guint32 rate;
    guint32 scale;
    guint32 frames;
    GstSegment segment;
};

namespace {

GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-quorvane, width = (int) [ 1, 4096 ], height = (int) [ 1, 4096 ]"));

GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("application/x-quorvane-ivf"));

}  // namespace

G_DEFINE_TYPE(GstQvIvfMux, gst_qv_ivf_mux, GST_TYPE_ELEMENT)
GST_ELEMENT_REGISTER_DEFINE(qvivfmux, "qvivfmux", GST_RANK_PRIMARY, GST_TYPE_QV_IVF_MUX)

namespace {

void Reset(GstQvIvfMux* mux) {
    mux->have_header = FALSE;
    mux->width = mux->height = 0;
    mux->rate = 1000;
    mux->scale = 1;
    mux->frames = 0;
    gst_segment_init(&mux->segment, GST_FORMAT_TIME);
}

GstBuffer* HeaderBuffer(const GstQvIvfMux* mux) {
    qv::IvfHeader header;
    header.width = mux->width;
    header.height = mux->height;
    header.rate = mux->rate;
    header.scale = mux->scale;
    header.frame_count = mux->frames;
    uint8_t bytes[qv::kIvfFileHeaderSize];
    qv::EncodeIvfHeader(header, bytes);
    return gst_buffer_new_memdup(bytes, sizeof bytes);
}

// The picture size and time base of the file, from the first caps; later
// caps (a new picture size) change nothing, the frames carry their sizes.
gboolean TakeCaps(GstQvIvfMux* mux, GstCaps* caps) {
    if (mux->have_header)
        return TRUE;
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    int width = 0, height = 0, num = 0, den = 0;
    if (!gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height))
        return FALSE;
    mux->width = static_cast<guint16>(width);
    mux->height = static_cast<guint16>(height);
    if (gst_structure_get_fraction(s, "framerate", &num, &den) && num > 0 && den > 0) {
        mux->rate = static_cast<guint32>(num);
        mux->scale = static_cast<guint32>(den);
    }
    GstCaps* out = gst_static_pad_template_get_caps(&src_template);
    gst_pad_set_caps(mux->srcpad, out);
    gst_caps_unref(out);
    GstSegment bytes;
    gst_segment_init(&bytes, GST_FORMAT_BYTES);
    gst_pad_push_event(mux->srcpad, gst_event_new_segment(&bytes));
    mux->have_header = TRUE;
    return gst_pad_push(mux->srcpad, HeaderBuffer(mux)) == GST_FLOW_OK;
}

// The frame's running time in the file's time base, or 0 without a time.
guint64 FrameTicks(const GstQvIvfMux* mux, GstBuffer* buffer) {
    GstClockTime pts = GST_BUFFER_PTS(buffer);
    GstClockTime time = gst_segment_to_running_time(&mux->segment, GST_FORMAT_TIME, pts);
    if (!GST_CLOCK_TIME_IS_VALID(time))
        return 0;
    return gst_util_uint64_scale_round(time, mux->rate, static_cast<guint64>(mux->scale) * GST_SECOND);
}

GstFlowReturn Chain(GstPad*, GstObject* parent, GstBuffer* buffer) {
    GstQvIvfMux* mux = GST_QV_IVF_MUX(parent);
    gsize size = gst_buffer_get_size(buffer);
    if (!mux->have_header || size > qv::kIvfMaxFrameSize) {
        gst_buffer_unref(buffer);
        GST_ELEMENT_ERROR(mux, STREAM, MUX, ("Could not write an IVF frame."),
                          (mux->have_header ? "a frame of %" G_GSIZE_FORMAT " bytes, past the limit"
                                            : "no caps before frame of %" G_GSIZE_FORMAT " bytes",
                           size));
        return GST_FLOW_ERROR;
    }
    guint64 ticks = FrameTicks(mux, buffer);
    // Little-endian size and timestamp, byte by byte (the timestamp field is
    // not aligned for an 8-byte store).
    guint8 head[qv::kIvfFrameHeaderSize];
    for (int i = 0; i < 4; ++i)
        head[i] = static_cast<guint8>(size >> (8 * i));
    for (int i = 0; i < 8; ++i)
        head[4 + i] = static_cast<guint8>(ticks >> (8 * i));
    GstBuffer* out = gst_buffer_new_memdup(head, sizeof head);
    out = gst_buffer_append(out, buffer);
    ++mux->frames;
    return gst_pad_push(mux->srcpad, out);
}

bool DownstreamSeekable(GstQvIvfMux* mux) {
    GstQuery* query = gst_query_new_seeking(GST_FORMAT_BYTES);
    gboolean seekable = FALSE;
    if (gst_pad_peer_query(mux->srcpad, query))
        gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
    gst_query_unref(query);
    return seekable;
}

// The header again, with the frame count, over the first 32 bytes.
void RewriteHeader(GstQvIvfMux* mux) {
    if (!mux->have_header || !DownstreamSeekable(mux))
        return;
    GstSegment bytes;
    gst_segment_init(&bytes, GST_FORMAT_BYTES);
    gst_pad_push_event(mux->srcpad, gst_event_new_segment(&bytes));
    gst_pad_push(mux->srcpad, HeaderBuffer(mux));
}

gboolean SinkEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
    GstQvIvfMux* mux = GST_QV_IVF_MUX(parent);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS: {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        gboolean done = TakeCaps(mux, caps);
        gst_event_unref(event);
        return done;
    }
    case GST_EVENT_SEGMENT: {
        // Frames are stamped with their running time; downstream gets bytes.
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        if (segment->format == GST_FORMAT_TIME)
            gst_segment_copy_into(segment, &mux->segment);
        gst_event_unref(event);
        return TRUE;
    }
    case GST_EVENT_EOS:
        RewriteHeader(mux);
        break;
    default:
        break;
    }
    return gst_pad_event_default(pad, parent, event);
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED)
        Reset(GST_QV_IVF_MUX(element));
    return GST_ELEMENT_CLASS(gst_qv_ivf_mux_parent_class)->change_state(element, transition);
}

}  // namespace

static void gst_qv_ivf_mux_class_init(GstQvIvfMuxClass* klass) {
    GST_DEBUG_CATEGORY_INIT(qv_ivf_mux_debug, "qvivfmux", 0, "Quorvane IVF muxer");
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    element_class->change_state = ChangeState;
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Quorvane IVF muxer", "Codec/Muxer",
                                          "Writes Quorvane video (fourcc QVH3) into IVF files",
                                          QV_GST_AUTHOR);
}

static void gst_qv_ivf_mux_init(GstQvIvfMux* mux) {
    mux->sinkpad = gst_pad_new_from_static_template(&sink_template, "sink");
    gst_pad_set_chain_function(mux->sinkpad, Chain);
    gst_pad_set_event_function(mux->sinkpad, SinkEvent);
    gst_element_add_pad(GST_ELEMENT(mux), mux->sinkpad);
    mux->srcpad = gst_pad_new_from_static_template(&src_template, "src");
    gst_pad_use_fixed_caps(mux->srcpad);
    gst_element_add_pad(GST_ELEMENT(mux), mux->srcpad);
    Reset(mux);
}
