#include "gst/QvH3Dec.h"

#include <gst/video/video.h>

#include "decoder/H263Decoder.h"
#include "plugin/ResultWords.h"
#include "plugin/StreamDecoder.h"

GST_DEBUG_CATEGORY_STATIC(qv_h3_dec_debug);
#define GST_CAT_DEFAULT qv_h3_dec_debug

struct _GstQvH3Dec {
    GstVideoDecoder parent;
    StreamDecoder* decoder;  // between start and stop
    GstVideoCodecState* input_state;
    GstVideoCodecState* output_state;
    // After a flush, delta frames are dropped until the next key frame: their
    // reference picture is not the one they were coded against.
    gboolean need_key;
    // The "conceal" property (under the object lock): a frame that fails is
    // shown as the decoder can make it up instead of being dropped.
    gboolean conceal;
};

namespace {

enum { kPropertyNone, kPropertyConceal };

GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS,
                                                             GST_STATIC_CAPS("video/x-quorvane"));

GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                            GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE("{ I420, BGRA, BGRx }")));

}  // namespace

G_DEFINE_TYPE(GstQvH3Dec, gst_qv_h3_dec, GST_TYPE_VIDEO_DECODER)
GST_ELEMENT_REGISTER_DEFINE(qvh3dec, "qvh3dec", GST_RANK_PRIMARY, GST_TYPE_QV_H3_DEC)

namespace {

void ClearState(GstVideoCodecState** state) {
    if (*state != nullptr)
        gst_video_codec_state_unref(*state);
    *state = nullptr;
}

gboolean Start(GstVideoDecoder* base) {
    GstQvH3Dec* dec = GST_QV_H3_DEC(base);
    dec->decoder = new StreamDecoder();
    dec->need_key = FALSE;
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

// The picture size comes from each frame's header, so the output is
// negotiated when the first picture is decoded, not here.
gboolean SetFormat(GstVideoDecoder* base, GstVideoCodecState* state) {
    GstQvH3Dec* dec = GST_QV_H3_DEC(base);
    ClearState(&dec->input_state);
    dec->input_state = gst_video_codec_state_ref(state);
    return TRUE;
}

gboolean Flush(GstVideoDecoder* base) {
    GST_QV_H3_DEC(base)->need_key = TRUE;
    return TRUE;
}

// I420 unless downstream prefers one of the BGRA layouts.
GstVideoFormat ChooseFormat(GstQvH3Dec* dec) {
    GstCaps* allowed = gst_pad_get_allowed_caps(GST_VIDEO_DECODER_SRC_PAD(dec));
    GstVideoFormat format = GST_VIDEO_FORMAT_I420;
    if (allowed != nullptr && !gst_caps_is_empty(allowed) && !gst_caps_is_any(allowed)) {
        GstStructure* first = gst_structure_copy(gst_caps_get_structure(allowed, 0));
        gst_structure_fixate_field_string(first, "format", "I420");
        const gchar* name = gst_structure_get_string(first, "format");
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
    bool reconfigure = gst_pad_check_reconfigure(GST_VIDEO_DECODER_SRC_PAD(dec));
    if (!reconfigure && dec->output_state != nullptr &&
        GST_VIDEO_INFO_WIDTH(&dec->output_state->info) == width &&
        GST_VIDEO_INFO_HEIGHT(&dec->output_state->info) == height)
        return true;
    ClearState(&dec->output_state);
    GstVideoDecoder* base = GST_VIDEO_DECODER(dec);
    GstVideoFormat format = ChooseFormat(dec);
    GST_INFO_OBJECT(dec, "output %dx%d %s", width, height, gst_video_format_to_string(format));
    dec->output_state = gst_video_decoder_set_output_state(
        base, format, static_cast<guint>(width), static_cast<guint>(height), dec->input_state);
    if (gst_video_decoder_negotiate(base))
        return true;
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

// A frame that fails is dropped; the base class counts it against
// max-errors and posts a warning, or an error once too many come in a row.
// With concealment the failed frame is pushed as the decoder made it up,
// with a warning; it is not lost, so it does not count against max-errors.
GstFlowReturn DropFailedFrame(GstQvH3Dec* dec, GstVideoCodecFrame* frame, int status,
                              const StreamFrame_t& attributes) {
    GstFlowReturn ret = GST_FLOW_OK;
    GST_VIDEO_DECODER_ERROR(
        dec, 1, STREAM, DECODE, ("Could not decode a Quorvane frame."),
        ("frame %u (%ux%u, type %u): %s (code %d)", frame->system_frame_number, attributes.width,
         attributes.height, attributes.type, DecompressResultWords(status), status),
        ret);
    gst_video_decoder_drop_frame(GST_VIDEO_DECODER(dec), frame);
    return ret;
}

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
}

GstFlowReturn OutputPicture(GstQvH3Dec* dec, GstVideoCodecFrame* frame) {
    GstVideoDecoder* base = GST_VIDEO_DECODER(dec);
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
    gst_video_frame_unmap(&picture);
    return gst_video_decoder_finish_frame(base, frame);
}

GstFlowReturn HandleFrame(GstVideoDecoder* base, GstVideoCodecFrame* frame) {
    GstQvH3Dec* dec = GST_QV_H3_DEC(base);
    if (dec->need_key && !GST_VIDEO_CODEC_FRAME_IS_SYNC_POINT(frame)) {
        GST_DEBUG_OBJECT(dec, "dropping delta frame %u while waiting for a key frame",
                         frame->system_frame_number);
        return gst_video_decoder_drop_frame(base, frame);
    }
    dec->need_key = FALSE;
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

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* property) {
    GstQvH3Dec* dec = GST_QV_H3_DEC(object);
    if (id != kPropertyConceal) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property);
        return;
    }
    GST_OBJECT_LOCK(dec);
    dec->conceal = g_value_get_boolean(value);
    GST_OBJECT_UNLOCK(dec);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* property) {
    if (id != kPropertyConceal) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property);
        return;
    }
    g_value_set_boolean(value, Concealing(GST_QV_H3_DEC(object)));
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
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(
        element_class, "Quorvane video decoder", "Codec/Decoder/Video",
        "Decodes Quorvane video (a variant of ITU-T H.263) into I420, BGRA or BGRx pictures",
        "Quorvane developers");
    decoder_class->start = Start;
    decoder_class->stop = Stop;
    decoder_class->set_format = SetFormat;
    decoder_class->flush = Flush;
    decoder_class->handle_frame = HandleFrame;
}

static void gst_qv_h3_dec_init(GstQvH3Dec* dec) {
    gst_video_decoder_set_packetized(GST_VIDEO_DECODER(dec), TRUE);
    dec->decoder = nullptr;
    dec->input_state = nullptr;
    dec->output_state = nullptr;
    dec->need_key = FALSE;
    dec->conceal = FALSE;
}
