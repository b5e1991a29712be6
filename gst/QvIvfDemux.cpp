// The demuxer element: pads, activation, state changes, and the source
// pad's seek events and queries.

/**
 * SECTION:element-qvivfdemux
 * @title: qvivfdemux
 *
 * Splits an IVF file of Quorvane video (fourcc QVH3) into its frames, each
 * with its time stamp and key-frame flag, for qvh3dec. The file's frame rate
 * and picture size go into the caps, the container format into the tags.
 * Seeks in time are answered in pull mode by reading from the key frame at
 * or before the target, and in push mode by a seek in bytes upstream to that
 * key frame, found through the frames read so far or by reading on to it.
 *
 * ## Example pipelines
 * |[
 * gst-launch-1.0 filesrc location=clip.ivf ! qvivfdemux ! qvh3dec ! videoconvert ! autovideosink
 * ]| Plays an IVF file.
 * |[
 * gst-launch-1.0 filesrc location=clip.ivf ! qvivfdemux ! qvh3dec ! y4menc ! filesink location=clip.y4m
 * ]| Decodes an IVF file into a YUV4MPEG2 file.
 */
#include "gst/QvIvfDemux.h"

#include "gst/QvIvfDemuxState.h"

// Not static, because the pull-mode code logs to the same category.
GST_DEBUG_CATEGORY(qv_ivf_demux_debug);
#define GST_CAT_DEFAULT qv_ivf_demux_debug

using qvgst::DemuxState;

namespace {

GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("application/x-quorvane-ivf"));

// Named as a demuxer's stream pads are, so that auto-pluggers and
// gst-discoverer-1.0 see a container with its streams.
GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("video_%u", GST_PAD_SRC, GST_PAD_SOMETIMES,
                            GST_STATIC_CAPS("video/x-quorvane, "
                                            "width = (int) [ 0, 65535 ], "
                                            "height = (int) [ 0, 65535 ], "
                                            "framerate = (fraction) [ 0/1, MAX ]"));

}  // namespace

G_DEFINE_TYPE(GstQvIvfDemux, gst_qv_ivf_demux, GST_TYPE_ELEMENT)
GST_ELEMENT_REGISTER_DEFINE(qvivfdemux, "qvivfdemux", GST_RANK_PRIMARY, GST_TYPE_QV_IVF_DEMUX)

namespace {

gboolean QuerySeeking(GstQvIvfDemux* demux, GstQuery* query) {
    GstFormat format = GST_FORMAT_UNDEFINED;
    gst_query_parse_seeking(query, &format, nullptr, nullptr, nullptr);
    if (format != GST_FORMAT_TIME)
        return FALSE;
    const DemuxState& state = *demux->state;
    bool seekable = qvgst::DemuxHasTimeBase(state) &&
                    (state.pull_mode || qvgst::DemuxUpstreamSeekable(demux));
    GstClockTime duration = qvgst::DemuxDuration(state);
    gst_query_set_seeking(query, GST_FORMAT_TIME, seekable, 0,
                          GST_CLOCK_TIME_IS_VALID(duration) ? static_cast<gint64>(duration) : -1);
    return TRUE;
}

gboolean QueryDuration(GstQvIvfDemux* demux, GstQuery* query) {
    GstFormat format = GST_FORMAT_UNDEFINED;
    gst_query_parse_duration(query, &format, nullptr);
    GstClockTime duration = qvgst::DemuxDuration(*demux->state);
    // Returning FALSE leaves the query unanswered, which is how an unknown duration is reported.
    if (format != GST_FORMAT_TIME || !GST_CLOCK_TIME_IS_VALID(duration))
        return FALSE;
    gst_query_set_duration(query, GST_FORMAT_TIME, static_cast<gint64>(duration));
    return TRUE;
}

// Durations and seeking are answered from the demuxer's own state, because upstream knows only the
// file in bytes. Other queries take the default path.
gboolean SrcQuery(GstPad* pad, GstObject* parent, GstQuery* query) {
    GstQvIvfDemux* demux = GST_QV_IVF_DEMUX(parent);
    switch (GST_QUERY_TYPE(query)) {
    case GST_QUERY_DURATION:
        return QueryDuration(demux, query);
    case GST_QUERY_SEEKING:
        return QuerySeeking(demux, query);
    default:
        return gst_pad_query_default(pad, parent, query);
    }
}

gboolean SrcEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
    GstQvIvfDemux* demux = GST_QV_IVF_DEMUX(parent);
    if (GST_EVENT_TYPE(event) != GST_EVENT_SEEK)
        return gst_pad_event_default(pad, parent, event);
    gboolean done = demux->state->pull_mode ? qvgst::DemuxHandleSeek(demux, event)
                                            : qvgst::DemuxHandlePushSeek(demux, event);
    gst_event_unref(event);
    return done;
}

// Pull mode when upstream offers seekable random access, else push mode.
gboolean SinkActivate(GstPad* pad, GstObject*) {
    GstQuery* query = gst_query_new_scheduling();
    // A peer that cannot answer the query counts as push only.
    bool pull = gst_pad_peer_query(pad, query) &&
                gst_query_has_scheduling_mode_with_flags(query, GST_PAD_MODE_PULL,
                                                         GST_SCHEDULING_FLAG_SEEKABLE);
    gst_query_unref(query);
    // Activation calls DemuxSinkActivateMode, which starts the reading task in pull mode.
    return gst_pad_activate_mode(pad, pull ? GST_PAD_MODE_PULL : GST_PAD_MODE_PUSH, TRUE);
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
    GstQvIvfDemux* demux = GST_QV_IVF_DEMUX(element);
    // The parent class goes first: going down to READY it deactivates the pads, which stops the
    // streaming thread. Resetting before that would change the state under a running PullLoop or
    // chain call.
    GstStateChangeReturn result =
        GST_ELEMENT_CLASS(gst_qv_ivf_demux_parent_class)->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY)
        qvgst::ResetDemuxStream(demux);
    return result;
}

void Finalize(GObject* object) {
    GstQvIvfDemux* demux = GST_QV_IVF_DEMUX(object);
    g_object_unref(demux->state->adapter);
    qvgst::ClearHeldFrames(demux->state);
    delete demux->state;
    demux->state = nullptr;
    G_OBJECT_CLASS(gst_qv_ivf_demux_parent_class)->finalize(object);
}

}  // namespace

static void gst_qv_ivf_demux_class_init(GstQvIvfDemuxClass* klass) {
    GST_DEBUG_CATEGORY_INIT(qv_ivf_demux_debug, "qvivfdemux", 0, "Quorvane IVF demuxer");
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    element_class->change_state = ChangeState;
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(
        element_class, "Quorvane IVF demuxer", "Codec/Demuxer",
        "Splits IVF files of Quorvane video (fourcc QVH3) into frames", QV_GST_AUTHOR);
}

// Builds the element with only its sink pad. The state lives as long as the element and is deleted
// in Finalize, while stream data inside it are reset between runs by ChangeState.
static void gst_qv_ivf_demux_init(GstQvIvfDemux* demux) {
    demux->state = new DemuxState();
    demux->state->adapter = gst_adapter_new();
    // A time segment from the outset, so that a seek has a valid one to start from.
    gst_segment_init(&demux->state->segment, GST_FORMAT_TIME);
    // Stays null until a stream starts; PauseOnFlow tests this before it pushes an event.
    demux->srcpad = nullptr;
    demux->sinkpad = gst_pad_new_from_static_template(&sink_template, "sink");
    // These handlers are set before the pad is added, as adding it to an active element may
    // activate it. Both modes are covered: the chain function takes pushed data, and the
    // activate-mode function starts the pull task.
    gst_pad_set_activate_function(demux->sinkpad, SinkActivate);
    gst_pad_set_activatemode_function(demux->sinkpad, qvgst::DemuxSinkActivateMode);
    gst_pad_set_chain_function(demux->sinkpad, qvgst::DemuxChain);
    gst_pad_set_event_function(demux->sinkpad, qvgst::DemuxSinkEvent);
    gst_element_add_pad(GST_ELEMENT(demux), demux->sinkpad);
}

namespace qvgst {

// The source pad is made from the class's template with the element's
// handlers; StartDemuxStream adds it.
GstPad* NewDemuxSourcePad() {
    GstPad* pad = gst_pad_new_from_static_template(&src_template, "video_0");
    gst_pad_set_event_function(pad, SrcEvent);
    gst_pad_set_query_function(pad, SrcQuery);
    gst_pad_use_fixed_caps(pad);
    return pad;
}

}  // namespace qvgst
