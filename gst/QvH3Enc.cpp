/**
 * SECTION:element-qvh3enc
 * @title: qvh3enc
 *
 * Encodes I420 pictures into Quorvane video (a variant of ITU-T H.263), with
 * the encoder qvenc uses and its defaults: a fixed quantiser
 * (#GstQvH3Enc:quantizer), or rate control to #GstQvH3Enc:bitrate, and a key
 * frame every #GstQvH3Enc:key-int-max pictures (0: the first only). A key
 * frame asked for downstream (a force-key-unit event) is coded at once.
 *
 * ## Example pipelines
 * |[
 * gst-launch-1.0 videotestsrc num-buffers=60 ! qvh3enc ! qvivfmux ! filesink location=test.ivf
 * ]| Encodes 60 test pictures into an IVF file that qvdec decodes.
 * |[
 * gst-launch-1.0 filesrc location=in.y4m ! y4mdec ! videoconvert ! qvh3enc bitrate=300000 key-int-max=60 ! \
 *     qvivfmux ! filesink location=out.ivf
 * ]| Encodes a YUV4MPEG2 file at 300 kbit/s with a key frame every 60 pictures.
 */
#include "gst/QvH3Enc.h"

#include <gst/video/video.h>

#include <memory>
#include <string>

#include "encoder/StreamEncoder.h"
#include "gst/CodecTags.h"

// Adapts qvenc::StreamEncoder to the GStreamer video encoder base class, which calls SetFormat for
// an input format, HandleFrame for each picture and Stop at the end. SetFormat takes the
// properties through ConfigFor and opens the encoder, so a property written later has effect only
// at the next format. HandleFrame maps the picture with the video info SetFormat stored, encodes
// it and returns the bytes to the base class in a new buffer. The object lock guards only the
// properties.
GST_DEBUG_CATEGORY_STATIC(qv_h3_enc_debug);
#define GST_CAT_DEFAULT qv_h3_enc_debug

// GObject allocates this structure without running C++ constructors or destructors, so the encoder
// is a raw pointer that CloseEncoder deletes. The parent must stay first, since the type casts
// rely on it.
struct _GstQvH3Enc {
    GstVideoEncoder parent;
    // Between set_format and stop, in the streaming thread.
    qvenc::StreamEncoder* encoder;
    GstVideoInfo info;  // of the input pictures
    // The properties, under the object lock; taken when the format is set.
    gint quantizer;
    gint64 bitrate;
    gint key_int_max;
};

namespace {

// GObject reserves property id 0, so the real ids start at 1.
enum { kPropertyNone, kPropertyQuantizer, kPropertyBitrate, kPropertyKeyIntMax };

// Gives both the defaults advertised in the property specs and the initial values of an instance,
// so the two agree.
const qvenc::EncoderConfig kDefaults;

GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) I420, "
                    "width = (int) [ 1, 4096 ], height = (int) [ 1, 4096 ], "
                    "framerate = (fraction) [ 0/1, MAX ]"));

GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-quorvane, width = (int) [ 1, 4096 ], height = (int) [ 1, 4096 ], "
                    "framerate = (fraction) [ 0/1, MAX ]"));

}  // namespace

G_DEFINE_TYPE(GstQvH3Enc, gst_qv_h3_enc, GST_TYPE_VIDEO_ENCODER)
GST_ELEMENT_REGISTER_DEFINE(qvh3enc, "qvh3enc", GST_RANK_SECONDARY, GST_TYPE_QV_H3_ENC)

namespace {

// Harmless without an open encoder, as deleting null does nothing. The cleared pointer is what
// HandleFrame tests for.
void CloseEncoder(GstQvH3Enc* enc) {
    delete enc->encoder;
    enc->encoder = nullptr;
}

qvenc::EncoderConfig ConfigFor(GstQvH3Enc* enc, const GstVideoInfo& info) {
    qvenc::EncoderConfig config;
    // An application may set properties from its own thread while the streaming thread is here, so
    // the three are copied under one lock.
    GST_OBJECT_LOCK(enc);
    config.quant = enc->quantizer;
    config.bitrate = enc->bitrate;
    config.keyint = enc->key_int_max;
    GST_OBJECT_UNLOCK(enc);
    // A frame rate of 0/1 means a variable or unknown rate; the config then keeps its own default
    // rate and scale. Otherwise 30000/1001 gives rate 30000 and scale 1001.
    if (GST_VIDEO_INFO_FPS_N(&info) > 0 && GST_VIDEO_INFO_FPS_D(&info) > 0) {
        config.rate = static_cast<uint32_t>(GST_VIDEO_INFO_FPS_N(&info));
        config.scale = static_cast<uint32_t>(GST_VIDEO_INFO_FPS_D(&info));
    }
    return config;
}

void PostCodecTags(GstQvH3Enc* enc) {
    GstTagList* tags = qvgst::NewCodecTags();
    // The base class takes its own reference to the list, so ours is still dropped below.
    gst_video_encoder_merge_tags(GST_VIDEO_ENCODER(enc), tags, GST_TAG_MERGE_REPLACE);
    gst_tag_list_unref(tags);
}

// A new format opens a new encoder: the stream starts again with a key frame
// at the new size.
gboolean SetFormat(GstVideoEncoder* base, GstVideoCodecState* state) {
    GstQvH3Enc* enc = GST_QV_H3_ENC(base);
    // Closing first means that a failed open leaves no encoder, and HandleFrame then reports an
    // error instead of coding with the old size.
    CloseEncoder(enc);
    const GstVideoInfo& info = state->info;
    std::string error;
    std::unique_ptr<qvenc::StreamEncoder> encoder = qvenc::StreamEncoder::Open(
        ConfigFor(enc, info), GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), &error);
    if (!encoder) {
        GST_ELEMENT_ERROR(enc, LIBRARY, SETTINGS, ("Could not open a Quorvane encoder."),
                          ("%s", error.c_str()));
        return FALSE;
    }
    // Ownership passes to the instance only once opening has succeeded; from here CloseEncoder
    // must free it.
    enc->encoder = encoder.release();
    // Copied because EncodePicture needs it to map each later input buffer.
    enc->info = info;
    GstCaps* caps = gst_caps_new_simple("video/x-quorvane", "width", G_TYPE_INT,
                                        GST_VIDEO_INFO_WIDTH(&info), "height", G_TYPE_INT,
                                        GST_VIDEO_INFO_HEIGHT(&info), nullptr);
    // Takes over the caps, so they are not unreferenced here. The input state serves as reference
    // for what the caps omit, such as the frame rate. The returned state is a reference of ours
    // and is released at once.
    GstVideoCodecState* output = gst_video_encoder_set_output_state(base, caps, state);
    gst_video_codec_state_unref(output);
    PostCodecTags(enc);
    // Negotiating now, after the output state is set, makes a downstream refusal fail the format
    // rather than the first picture.
    return gst_video_encoder_negotiate(base);
}

gboolean Stop(GstVideoEncoder* base) {
    CloseEncoder(GST_QV_H3_ENC(base));
    return TRUE;
}

// The view only borrows the mapped memory, so it must not be used after the frame is unmapped.
// Strides are passed along because rows may be padded: a luma row 175 pixels wide takes 176 bytes
// in the default I420 layout.
qvenc::PictureView ViewOf(const GstVideoFrame& frame) {
    qvenc::PictureView view;
    view.width = GST_VIDEO_FRAME_WIDTH(&frame);
    view.height = GST_VIDEO_FRAME_HEIGHT(&frame);
    for (int i = 0; i < 3; ++i) {
        view.planes[i] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, i));
        view.strides[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, i);
    }
    return view;
}

// Encodes the frame's picture into *out; false when the encoder refuses it.
bool EncodePicture(GstQvH3Enc* enc, GstVideoCodecFrame* frame, qvenc::EncodedFrame* out) {
    GstVideoFrame picture;
    // A failed map also returns false, and leaves nothing to unmap.
    if (!gst_video_frame_map(&picture, &enc->info, frame->input_buffer, GST_MAP_READ))
        return false;
    // The base class sets this flag on the frame that must answer a key-frame request; for other
    // frames the encoder picks the type.
    int type = GST_VIDEO_CODEC_FRAME_IS_FORCE_KEYFRAME(frame) ? qvenc::kTypeIntra
                                                              : qvenc::kTypeAuto;
    // The result is kept so that the picture is unmapped on refusal too.
    bool done = enc->encoder->Encode(ViewOf(picture), out, type);
    gst_video_frame_unmap(&picture);
    return done;
}

// Owns the reference to the frame it is given: either finish_frame consumes it or the error path
// drops it.
GstFlowReturn HandleFrame(GstVideoEncoder* base, GstVideoCodecFrame* frame) {
    GstQvH3Enc* enc = GST_QV_H3_ENC(base);
    qvenc::EncodedFrame coded;
    if (enc->encoder == nullptr || !EncodePicture(enc, frame, &coded)) {
        GST_ELEMENT_ERROR(enc, STREAM, ENCODE, ("Could not encode a picture."),
                          ("frame %u was refused by the encoder", frame->system_frame_number));
        // Must follow the error message, which still reads the frame's number.
        gst_video_codec_frame_unref(frame);
        return GST_FLOW_ERROR;
    }
    // The coded bytes live in a local that ends with this call, so the buffer needs its own copy.
    frame->output_buffer = gst_buffer_new_memdup(coded.bytes.data(), coded.bytes.size());
    // Goes by the type the encoder reports, not the one requested, so key frames it chose itself
    // are marked as well.
    if (coded.result.type == qvenc::kTypeIntra)
        GST_VIDEO_CODEC_FRAME_SET_SYNC_POINT(frame);
    else
        GST_VIDEO_CODEC_FRAME_UNSET_SYNC_POINT(frame);
    GST_LOG_OBJECT(enc, "frame %u: type %d, quantiser %d, %" G_GINT64_FORMAT " bits, %.2f dB",
                   frame->system_frame_number, coded.result.type, coded.result.quant,
                   coded.result.bits, coded.result.psnr[0]);
    return gst_video_encoder_finish_frame(base, frame);
}

// GObject checks a value against the range in its spec before calling this, so no range is tested
// here.
void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* property) {
    GstQvH3Enc* enc = GST_QV_H3_ENC(object);
    GST_OBJECT_LOCK(enc);
    switch (id) {
    case kPropertyQuantizer:
        enc->quantizer = g_value_get_int(value);
        break;
    case kPropertyBitrate:
        enc->bitrate = g_value_get_int64(value);
        break;
    case kPropertyKeyIntMax:
        enc->key_int_max = g_value_get_int(value);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property);
        break;
    }
    GST_OBJECT_UNLOCK(enc);
}

// Returns the stored settings, which differ from those of the open encoder if they were changed
// since SetFormat.
void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* property) {
    GstQvH3Enc* enc = GST_QV_H3_ENC(object);
    GST_OBJECT_LOCK(enc);
    switch (id) {
    case kPropertyQuantizer:
        g_value_set_int(value, enc->quantizer);
        break;
    case kPropertyBitrate:
        g_value_set_int64(value, enc->bitrate);
        break;
    case kPropertyKeyIntMax:
        g_value_set_int(value, enc->key_int_max);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property);
        break;
    }
    GST_OBJECT_UNLOCK(enc);
}

void InstallProperties(GObjectClass* object_class) {
    // The mutable-ready flag only documents when a change is useful; SetProperty does not enforce
    // it. Static strings tells GObject not to copy the literals.
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                GST_PARAM_MUTABLE_READY);
    g_object_class_install_property(
        object_class, kPropertyQuantizer,
        g_param_spec_int("quantizer", "Quantizer",
                         "The fixed quantiser, or the first one under rate control", 1, 31,
                         kDefaults.quant, flags));
    // A 64-bit property: callers of the variadic g_object_set must pass a gint64, not a plain int.
    g_object_class_install_property(
        object_class, kPropertyBitrate,
        g_param_spec_int64("bitrate", "Bitrate",
                           "Target bit rate in bits per second (rate control); 0 for a fixed "
                           "quantiser",
                           0, 1000000000, kDefaults.bitrate, flags));
    g_object_class_install_property(
        object_class, kPropertyKeyIntMax,
        g_param_spec_int("key-int-max", "Key-frame interval",
                         "A key frame every this many pictures; 0 for the first one only", 0,
                         1 << 30, kDefaults.keyint, flags));
}

}  // namespace

static void gst_qv_h3_enc_class_init(GstQvH3EncClass* klass) {
    GST_DEBUG_CATEGORY_INIT(qv_h3_enc_debug, "qvh3enc", 0, "Quorvane video encoder");
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstVideoEncoderClass* encoder_class = GST_VIDEO_ENCODER_CLASS(klass);
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    // The accessors must be in place before InstallProperties, because GObject refuses a readable
    // or writable property without them.
    object_class->set_property = SetProperty;
    object_class->get_property = GetProperty;
    InstallProperties(object_class);
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(
        element_class, "Quorvane video encoder", "Codec/Encoder/Video",
        "Encodes I420 pictures into Quorvane video (a variant of ITU-T H.263)", QV_GST_AUTHOR);
    // The encoder is opened here rather than in a start handler because it needs the picture size.
    encoder_class->set_format = SetFormat;
    encoder_class->stop = Stop;
    encoder_class->handle_frame = HandleFrame;
}

static void gst_qv_h3_enc_init(GstQvH3Enc* enc) {
    // Lets the first SetFormat call CloseEncoder before any encoder exists.
    enc->encoder = nullptr;
    gst_video_info_init(&enc->info);
    enc->quantizer = kDefaults.quant;
    enc->bitrate = kDefaults.bitrate;
    enc->key_int_max = kDefaults.keyint;
}
