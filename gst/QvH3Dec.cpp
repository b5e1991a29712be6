/**
 * SECTION:element-qvh3dec
 * @title: qvh3dec
 *
 * Decodes Quorvane video (a variant of ITU-T H.263) into I420 pictures, or
 * into BGRA or BGRx through the decoder's own colour conversion when
 * downstream asks for them. It takes the frames of qvivfdemux and of
 * GStreamer's Matroska, AVI and QuickTime/MP4 demuxers. The picture size
 * comes from each frame, so the output is renegotiated when it changes.
 *
 * A frame that cannot be decoded is dropped with a warning on the bus
 * (counted against #GstVideoDecoder:max-errors, and in #GstQvH3Dec:stats);
 * with #GstQvH3Dec:conceal it is shown as far as it could be decoded.
 *
 * ## Example pipelines
 * |[
 * gst-launch-1.0 filesrc location=clip.ivf ! qvivfdemux ! qvh3dec ! videoconvert ! autovideosink
 * ]| Plays an IVF file.
 * |[
 * gst-launch-1.0 filesrc location=clip.mkv ! matroskademux ! qvh3dec ! videoconvert ! autovideosink
 * ]| Plays the video of a Matroska file.
 * |[
 * gst-launch-1.0 filesrc location=clip.avi ! avidemux ! qvh3dec conceal=true ! \
 *     video/x-raw,format=BGRA ! fakesink
 * ]| Decodes an AVI file into BGRA, showing damaged frames instead of dropping them.
 */
#include "gst/QvH3Dec.h"

#include <gst/video/video.h>

#include "decoder/H263Decoder.h"
#include "gst/CodecTags.h"
#include "plugin/ResultWords.h"
#include "plugin/StreamDecoder.h"

GST_DEBUG_CATEGORY_STATIC(qv_h3_dec_debug);
#define GST_CAT_DEFAULT qv_h3_dec_debug

struct _GstQvH3Dec {
    GstVideoDecoder parent;
    StreamDecoder* decoder;  // between start and stop
    GstVideoCodecState* input_state;
    GstVideoCodecState* output_state;
    // Frames dropped and concealed since start, for the "stats" property
    // (under the object lock).
    guint64 dropped;
    guint64 concealed;
    // The "conceal" property (under the object lock): a frame that fails is
    // shown as the decoder can make it up instead of being dropped.
    gboolean conceal;
};

namespace {

enum { kPropertyNone, kPropertyConceal, kPropertyStats };

// Our own caps, and the caps GStreamer's demuxers give a stream they hold
// but know no name for: AVI's and Matroska's fourcc QVH3 (0x33485651 as
// AVI's little-endian number), Matroska's own codec ID, and the QuickTime
// sample entry. Nothing else of those generic forms is claimed.
GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-quorvane; "
                    "video/x-avi-unknown, fourcc = (int) 860378705; "
                    "video/x-unknown, codec-id = (string) V_QUORVANE; "
                    "video/x-unknown, codec-id = (string) V_MS/VFW/FOURCC, "
                    "fourcc = (string) QVH3; "
                    "video/x-gst-fourcc-QVH3"));

// Pictures of 1 to 4096 samples on a side, the decoder's limit.
GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) { I420, BGRA, BGRx }, "
                    "width = (int) [ 1, 4096 ], height = (int) [ 1, 4096 ], "
                    "framerate = (fraction) [ 0/1, MAX ]"));

}  // namespace

G_DEFINE_TYPE(GstQvH3Dec, gst_qv_h3_dec, GST_TYPE_VIDEO_DECODER)
GST_ELEMENT_REGISTER_DEFINE(qvh3dec, "qvh3dec", GST_RANK_PRIMARY, GST_TYPE_QV_H3_DEC)

namespace {

// Leaves the pointer null, so clearing twice does not drop a second reference.
void ClearState(GstVideoCodecState** state) {
    if (*state != nullptr)
        gst_video_codec_state_unref(*state);
    *state = nullptr;
}

gboolean Start(GstVideoDecoder* base) {
    GstQvH3Dec* dec = GST_QV_H3_DEC(base);
    dec->decoder = new StreamDecoder();
    GST_OBJECT_LOCK(dec);
    dec->dropped = dec->concealed = 0;
    GST_OBJECT_UNLOCK(dec);
    if (!dec->decoder->Open()) {
        GST_ELEMENT_ERROR(dec, LIBRARY, INIT, ("Could not open a Quorvane decoder."),
                          ("out of memory"));
        return FALSE;
    }
    return TRUE;
}

gboolean Stop(GstVideoDecoder* base) {
    GstQvH3Dec* dec = GST_QV_H3_DEC(base);
    delete dec->decoder;
    dec->decoder = nullptr;
    ClearState(&dec->input_state);
    ClearState(&dec->output_state);
    return TRUE;
}

// The codec's name for players and tag readers, once per stream.
void PostCodecTags(GstQvH3Dec* dec) {
    GstTagList* tags = qvgst::NewCodecTags();
    gst_video_decoder_merge_tags(GST_VIDEO_DECODER(dec), tags, GST_TAG_MERGE_REPLACE);
    gst_tag_list_unref(tags);
}

// The picture size comes from each frame's header, so the output is
// negotiated when the first picture is decoded, not here.
gboolean SetFormat(GstVideoDecoder* base, GstVideoCodecState* state) {
    GstQvH3Dec* dec = GST_QV_H3_DEC(base);
    ClearState(&dec->input_state);
    dec->input_state = gst_video_codec_state_ref(state);
    PostCodecTags(dec);
    return TRUE;
}

// The decoder keeps no frame: every frame is output or dropped before
// handle_frame returns, so there is nothing to drain or to throw away. After
// a flush the base class drops delta frames until the next key frame (their
// reference picture is not the one they were coded against).
gboolean Flush(GstVideoDecoder*) { return TRUE; }

GstFlowReturn Drain(GstVideoDecoder*) { return GST_FLOW_OK; }

// I420 unless downstream prefers one of the BGRA layouts.
GstVideoFormat ChooseFormat(GstQvH3Dec* dec) {
    // Null when the source pad has no peer yet, in which case I420 stands.
    GstCaps* allowed = gst_pad_get_allowed_caps(GST_VIDEO_DECODER_SRC_PAD(dec));
    GstVideoFormat format = GST_VIDEO_FORMAT_I420;
    // Empty caps have no first structure and ANY caps name no format, so both keep the default.
    if (allowed != nullptr && !gst_caps_is_empty(allowed) && !gst_caps_is_any(allowed)) {
        // Structures inside caps must not be changed through this pointer, so the format is fixed
        // on a copy.
        GstStructure* first = gst_structure_copy(gst_caps_get_structure(allowed, 0));
        // Takes I420 if the list holds it, else the list's first entry: { BGRA, I420 } gives I420,
        // while { BGRA, BGRx } gives BGRA. Only the first structure, downstream's preferred one,
        // is looked at.
        gst_structure_fixate_field_string(first, "format", "I420");
        const gchar* name = gst_structure_get_string(first, "format");
        // The name points into the copied structure, so it is converted before the structure is
        // freed.
        if (name != nullptr && gst_video_format_from_string(name) != GST_VIDEO_FORMAT_UNKNOWN)
            format = gst_video_format_from_string(name);
        gst_structure_free(first);
    }
    if (allowed != nullptr)
        gst_caps_unref(allowed);
    return format;
}

// Negotiates the output for a picture of width x height unless it already
// is. Downstream asking to reconfigure (an auto-plugger linking the decoder
// after its first caps, a caps filter that wants BGRA) chooses the format
// again.
bool EnsureOutputState(GstQvH3Dec* dec, int width, int height) {
    // The check also clears the pad's reconfigure flag, so its answer is taken once and kept.
    // Tested after the size comparison, a request could go unnoticed while the picture size stays
    // the same.
    bool reconfigure = gst_pad_check_reconfigure(GST_VIDEO_DECODER_SRC_PAD(dec));
    if (!reconfigure && dec->output_state != nullptr &&
        GST_VIDEO_INFO_WIDTH(&dec->output_state->info) == width &&
        GST_VIDEO_INFO_HEIGHT(&dec->output_state->info) == height)
        return true;
    ClearState(&dec->output_state);
    GstVideoDecoder* base = GST_VIDEO_DECODER(dec);
    GstVideoFormat format = ChooseFormat(dec);
    GST_INFO_OBJECT(dec, "output %dx%d %s", width, height, gst_video_format_to_string(format));
    // The input state passes on what the frame header does not give, such as the frame rate. The
    // returned reference belongs to the element.
    dec->output_state = gst_video_decoder_set_output_state(
        base, format, static_cast<guint>(width), static_cast<guint>(height), dec->input_state);
    if (gst_video_decoder_negotiate(base))
        return true;
    // With no state kept, the next picture negotiates again instead of passing the size test
    // above.
    ClearState(&dec->output_state);
    return false;
}

void WritePicture(GstQvH3Dec* dec, GstVideoFrame* frame) {
    if (GST_VIDEO_FRAME_FORMAT(frame) != GST_VIDEO_FORMAT_I420) {
        dec->decoder->ConvertToBgra(static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)),
                                    GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0));
        return;
    }
    PlaneDestination_t planes[3];
    for (int i = 0; i < 3; ++i)
        planes[i] = {static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame, i)),
                     GST_VIDEO_FRAME_PLANE_STRIDE(frame, i)};
    dec->decoder->CopyI420(planes);
}

void CountFrame(GstQvH3Dec* dec, guint64* counter) {
    GST_OBJECT_LOCK(dec);
    ++*counter;
    GST_OBJECT_UNLOCK(dec);
}

// A frame that fails is dropped. The base class counts it against
// max-errors and posts an error once too many come in a row; before that
// each dropped frame is a warning on the bus, so that an application sees
// what it loses. Dropping posts a QoS message and counts in "stats". With
// concealment the failed frame is pushed as the decoder made it up, with a
// warning; it is not lost, so it does not count against max-errors.
GstFlowReturn DropFailedFrame(GstQvH3Dec* dec, GstVideoCodecFrame* frame, int status,
                              const StreamFrame_t& attributes) {
    GstFlowReturn ret = GST_FLOW_OK;
    GST_VIDEO_DECODER_ERROR(
        dec, 1, STREAM, DECODE, ("Could not decode a Quorvane frame."),
        ("frame %u (%ux%u, type %u): %s (code %d)", frame->system_frame_number, attributes.width,
         attributes.height, attributes.type, DecompressResultWords(status), status),
        ret);
    if (ret == GST_FLOW_OK)
        GST_ELEMENT_WARNING(dec, STREAM, DECODE, ("Dropped a damaged Quorvane frame."),
                            ("frame %u: %s (code %d); dropped", frame->system_frame_number,
                             DecompressResultWords(status), status));
    CountFrame(dec, &dec->dropped);
    gst_video_decoder_drop_frame(GST_VIDEO_DECODER(dec), frame);
    return ret;
}

// Reads the property under the object lock, as an application may set it while the streaming
// thread decodes. The lock is not recursive, so callers must not already hold it.
bool Concealing(GstQvH3Dec* dec) {
    GST_OBJECT_LOCK(dec);
    bool conceal = dec->conceal;
    GST_OBJECT_UNLOCK(dec);
    return conceal;
}

void WarnConcealed(GstQvH3Dec* dec, GstVideoCodecFrame* frame, int status) {
    GST_ELEMENT_WARNING(dec, STREAM, DECODE, ("Concealed a damaged Quorvane frame."),
                        ("frame %u: %s (code %d); concealed", frame->system_frame_number,
                         DecompressResultWords(status), status));
    CountFrame(dec, &dec->concealed);
}


// Sends out the decoder's current picture for this frame. The frame is given up on each path, by
// release when a step fails and by finish otherwise, so the caller must not touch it afterwards.
GstFlowReturn OutputPicture(GstQvH3Dec* dec, GstVideoCodecFrame* frame) {
    GstVideoDecoder* base = GST_VIDEO_DECODER(dec);
    // This comes before allocation because the buffer's size and layout follow from the negotiated
    // state.
    if (!EnsureOutputState(dec, dec->decoder->width(), dec->decoder->height())) {
        gst_video_decoder_release_frame(base, frame);
        return GST_FLOW_NOT_NEGOTIATED;
    }
    GstFlowReturn ret = gst_video_decoder_allocate_output_frame(base, frame);
    if (ret != GST_FLOW_OK) {
        gst_video_decoder_release_frame(base, frame);
        return ret;
    }
    GstVideoFrame picture;
    if (!gst_video_frame_map(&picture, &dec->output_state->info, frame->output_buffer,
                             GST_MAP_WRITE)) {
        gst_video_decoder_release_frame(base, frame);
        GST_ELEMENT_ERROR(dec, RESOURCE, WRITE, ("Could not write a decoded picture."),
                          ("cannot map the output buffer"));
        return GST_FLOW_ERROR;
    }
    WritePicture(dec, &picture);
    // Unmapped before finishing, since finishing hands the buffer downstream.
    gst_video_frame_unmap(&picture);
    return gst_video_decoder_finish_frame(base, frame);
}

GstFlowReturn HandleFrame(GstVideoDecoder* base, GstVideoCodecFrame* frame) {
    GstQvH3Dec* dec = GST_QV_H3_DEC(base);
    GstMapInfo map;
    if (!gst_buffer_map(frame->input_buffer, &map, GST_MAP_READ)) {
        gst_video_decoder_release_frame(base, frame);
        return GST_FLOW_ERROR;
    }
    StreamFrame_t attributes{};
    // The core reads the frame and writes nothing into it.
    int status = dec->decoder->Decode(map.data, static_cast<unsigned>(map.size), &attributes);
    gst_buffer_unmap(frame->input_buffer, &map);
    if (status != kDecodeOk) {
        if (!Concealing(dec) || !dec->decoder->Conceal())
            return DropFailedFrame(dec, frame, status, attributes);
        WarnConcealed(dec, frame, status);
    }
    return OutputPicture(dec, frame);
}

GstStructure* Stats(GstQvH3Dec* dec) {
    GST_OBJECT_LOCK(dec);
    GstStructure* stats = gst_structure_new("application/x-qvh3dec-stats", "dropped",
                                            G_TYPE_UINT64, dec->dropped, "concealed",
                                            G_TYPE_UINT64, dec->concealed, nullptr);
    GST_OBJECT_UNLOCK(dec);
    return stats;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* property) {
    GstQvH3Dec* dec = GST_QV_H3_DEC(object);
    if (id != kPropertyConceal) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property);
        return;
    }
    // Pairs with Concealing; a change made during playback applies from the next frame that fails.
    GST_OBJECT_LOCK(dec);
    dec->conceal = g_value_get_boolean(value);
    GST_OBJECT_UNLOCK(dec);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* property) {
    switch (id) {
    case kPropertyConceal:
        g_value_set_boolean(value, Concealing(GST_QV_H3_DEC(object)));
        break;
    case kPropertyStats:
        g_value_take_boxed(value, Stats(GST_QV_H3_DEC(object)));
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property);
        break;
    }
}

}  // namespace

static void gst_qv_h3_dec_class_init(GstQvH3DecClass* klass) {
    GST_DEBUG_CATEGORY_INIT(qv_h3_dec_debug, "qvh3dec", 0, "Quorvane video decoder");
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstVideoDecoderClass* decoder_class = GST_VIDEO_DECODER_CLASS(klass);
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    object_class->set_property = SetProperty;
    object_class->get_property = GetProperty;
    g_object_class_install_property(
        object_class, kPropertyConceal,
        g_param_spec_boolean("conceal", "Conceal",
                             "Push a frame that fails, with the macroblocks decoded before the "
                             "damage and the reference picture in the rest (or the previous "
                             "picture), instead of dropping it",
                             FALSE,
                             static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                      GST_PARAM_MUTABLE_PLAYING)));
    g_object_class_install_property(
        object_class, kPropertyStats,
        g_param_spec_boxed("stats", "Statistics",
                           "Frames dropped and frames concealed since the element started "
                           "(fields \"dropped\" and \"concealed\")",
                           GST_TYPE_STRUCTURE,
                           static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(
        element_class, "Quorvane video decoder", "Codec/Decoder/Video",
        "Decodes Quorvane video (a variant of ITU-T H.263) into I420, BGRA or BGRx pictures",
        QV_GST_AUTHOR);
    decoder_class->start = Start;
    decoder_class->stop = Stop;
    decoder_class->set_format = SetFormat;
    decoder_class->flush = Flush;
    decoder_class->drain = Drain;
    decoder_class->handle_frame = HandleFrame;
}

static void gst_qv_h3_dec_init(GstQvH3Dec* dec) {
    gst_video_decoder_set_packetized(GST_VIDEO_DECODER(dec), TRUE);
    gst_video_decoder_set_needs_sync_point(GST_VIDEO_DECODER(dec), TRUE);
    dec->decoder = nullptr;
    dec->input_state = nullptr;
    dec->output_state = nullptr;
    dec->dropped = dec->concealed = 0;
    dec->conceal = FALSE;
}
