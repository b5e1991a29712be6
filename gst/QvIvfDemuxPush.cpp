// Push mode: upstream's buffers gather in an adapter, and every whole frame
// in it is pushed on. Upstream's byte segment is replaced by the demuxer's
// own time segment. A seek in time becomes a seek in bytes upstream to the
// key frame at or before the target; where the frames read so far do not
// reach the target, to the last key frame known, and the frames read from
// there are held back from each key frame on until one passes the target.
#include "gst/QvIvfDemuxState.h"

// DemuxChain drives the parsing: it stores the incoming buffer, has the file header consumed once,
// then repeats TakeFrame until a frame is incomplete or a push returns something other than OK.
// Bytes left in the adapter carry over to the next call, so input buffers may split headers and
// frames anywhere. DemuxSinkEvent handles what arrives between buffers and has EndOfInput judge
// the leftovers at EOS. state->have_header separates the two phases, and the source pad is made
// between them.
#define GST_CAT_DEFAULT qv_ivf_demux_debug

namespace qvgst {

void ClearHeldFrames(DemuxState* state) {
    for (HeldFrame& frame : state->held)
        gst_buffer_unref(frame.buffer);
    state->held.clear();
    state->held_bytes = 0;
}

namespace {

// At most this much frame data is held back while a seek looks for its
// start; past it the frames held are sent on (the decoder and the sink
// drop what lies before the segment), so memory stays bounded.
constexpr size_t kMaxHeldBytes = size_t{64} << 20;

// Sends the frames held back, in order; the first failure ends it.
GstFlowReturn SendHeld(GstQvIvfDemux* demux) {
    DemuxState* state = demux->state;
    GstFlowReturn ret = GST_FLOW_OK;
    size_t n = 0;
    for (; n < state->held.size() && ret == GST_FLOW_OK; ++n)
        ret = SendDemuxFrame(demux, state->held[n]);
    for (; n < state->held.size(); ++n)
        gst_buffer_unref(state->held[n].buffer);
    state->held.clear();
    state->held_bytes = 0;
    return ret;
}

// A key-unit seek's segment starts at the frame the seek found.
void SnapSegment(GstQvIvfDemux* demux, uint64_t timestamp) {
    DemuxState* state = demux->state;
    GstSeekFlags flags = state->scan_flags;
    if (!(flags & GST_SEEK_FLAG_KEY_UNIT) || (flags & GST_SEEK_FLAG_ACCURATE))
        return;
    GST_OBJECT_LOCK(demux);
    GstClockTime time = DemuxTime(*state, timestamp);
    state->segment.start = state->segment.position = state->segment.time = time;
    GST_OBJECT_UNLOCK(demux);
}

// Ends the search for a seek's start at `frame`: the frames held before it
// (from the last key frame at or before the target) and then it are sent.
GstFlowReturn EndScan(GstQvIvfDemux* demux, const HeldFrame& frame) {
    DemuxState* state = demux->state;
    state->scanning = false;
    SnapSegment(demux, state->held.empty() ? frame.timestamp : state->held[0].timestamp);
    GstFlowReturn ret = SendHeld(demux);
    if (ret != GST_FLOW_OK) {
        gst_buffer_unref(frame.buffer);
        return ret;
    }
    return SendDemuxFrame(demux, frame);
}

// A frame read while a seek looks for its start.
GstFlowReturn ScanFrame(GstQvIvfDemux* demux, GstBuffer* buffer, uint64_t timestamp,
                        size_t size) {
    DemuxState* state = demux->state;
    size_t number = state->next_frame;
    GST_OBJECT_LOCK(demux);
    bool key = IndexDemuxFrame(state, buffer, timestamp, size);
    GST_OBJECT_UNLOCK(demux);
    HeldFrame frame{buffer, timestamp, number, key};
    GstSeekFlags flags = state->scan_flags;
    if ((flags & GST_SEEK_FLAG_KEY_UNIT) && (flags & GST_SEEK_FLAG_SNAP_AFTER)) {
        if (key && timestamp >= state->scan_target)
            return EndScan(demux, frame);
        gst_buffer_unref(buffer);
        return GST_FLOW_OK;
    }
    if (timestamp > state->scan_target)
        return EndScan(demux, frame);
    if (key)
        ClearHeldFrames(state);
    state->held.push_back(frame);
    state->held_bytes += size;
    if (state->held_bytes <= kMaxHeldBytes)
        return GST_FLOW_OK;
    GST_DEBUG_OBJECT(demux, "%zu bytes held while seeking: sending them", state->held_bytes);
    state->scanning = false;
    SnapSegment(demux, state->held[0].timestamp);
    return SendHeld(demux);
}

// Takes up a seek sent upstream once its data begin: upstream's new byte
// segment starts at the frame the seek chose.
void StartPushSeek(GstQvIvfDemux* demux, const GstSegment* bytes) {
    DemuxState* state = demux->state;
    GST_OBJECT_LOCK(demux);
    PushSeek seek = state->push_seek;
    state->push_seek.pending = false;
    if (seek.pending) {
        state->segment = seek.segment;
        state->seqnum = seek.seqnum;
    }
    GST_OBJECT_UNLOCK(demux);
    if (!seek.pending)
        return;
    if (bytes->format != GST_FORMAT_BYTES || bytes->start != seek.offset)
        GST_WARNING_OBJECT(demux, "upstream restarts at %" G_GUINT64_FORMAT ", not at %" G_GUINT64_FORMAT,
                           bytes->start, seek.offset);
    gst_adapter_clear(state->adapter);
    ClearHeldFrames(state);
    state->next_frame = seek.frame;
    state->next_offset = seek.offset;
    state->need_segment = true;
    state->discont = true;
    state->scanning = !seek.reached;
    state->scan_flags = seek.flags;
    state->scan_target = seek.target;
    GST_DEBUG_OBJECT(demux, "seek restarts at frame %zu (offset %" G_GUINT64_FORMAT ")%s",
                     seek.frame, seek.offset, state->scanning ? ", looking for the target" : "");
}

// The caller must have checked that the adapter holds a whole file header.
GstFlowReturn TakeHeader(GstQvIvfDemux* demux) {
    GstAdapter* adapter = demux->state->adapter;
    uint8_t bytes[qv::kIvfFileHeaderSize];
    gst_adapter_copy(adapter, bytes, 0, sizeof bytes);
    gst_adapter_flush(adapter, sizeof bytes);
    return StartDemuxStream(demux, bytes, sizeof bytes) ? GST_FLOW_OK : GST_FLOW_ERROR;
}

// Pushes the next frame if the adapter holds all of it; GST_FLOW_CUSTOM_SUCCESS
// when it does not yet.
GstFlowReturn TakeFrame(GstQvIvfDemux* demux) {
    GstAdapter* adapter = demux->state->adapter;
    if (gst_adapter_available(adapter) < qv::kIvfFrameHeaderSize)
        return GST_FLOW_CUSTOM_SUCCESS;
    uint8_t head[qv::kIvfFrameHeaderSize];
    gst_adapter_copy(adapter, head, 0, sizeof head);
    uint32_t size = 0;
    uint64_t timestamp = 0;
    qv::DecodeIvfFrameHeader(head, &size, &timestamp);
    if (size > qv::kIvfMaxFrameSize) {
        PostFrameSizeError(demux, size);
        return GST_FLOW_ERROR;
    }
    if (gst_adapter_available(adapter) < qv::kIvfFrameHeaderSize + size)
        return GST_FLOW_CUSTOM_SUCCESS;
    gst_adapter_flush(adapter, qv::kIvfFrameHeaderSize);
    GstBuffer* frame = size > 0 ? gst_adapter_take_buffer(adapter, size) : gst_buffer_new();
    if (demux->state->scanning)
        return ScanFrame(demux, frame, timestamp, size);
    GST_OBJECT_LOCK(demux);
    size_t number = demux->state->next_frame;
    bool key = IndexDemuxFrame(demux->state, frame, timestamp, size);
    GST_OBJECT_UNLOCK(demux);
    return SendDemuxFrame(demux, HeldFrame{frame, timestamp, number, key});
}

bool EndOfInput(GstQvIvfDemux* demux) {
    DemuxState* state = demux->state;
    if (!state->have_header) {
        if (!state->error_posted)
            StartDemuxStream(demux, nullptr, gst_adapter_available(state->adapter));
        return false;
    }
    if (gst_adapter_available(state->adapter) > 0)
        GST_ELEMENT_WARNING(demux, STREAM, DEMUX, ("Truncated IVF stream."),
                            ("frame %zu ends early", state->next_frame));
    gst_adapter_clear(state->adapter);
    // A seek past the last key frame: what follows it is all there is.
    if (state->scanning) {
        state->scanning = false;
        if (!state->held.empty())
            SnapSegment(demux, state->held[0].timestamp);
        SendHeld(demux);
    }
    return true;
}

}  // namespace

GstFlowReturn DemuxChain(GstPad*, GstObject* parent, GstBuffer* buffer) {
    GstQvIvfDemux* demux = GST_QV_IVF_DEMUX(parent);
    DemuxState* state = demux->state;
    gst_adapter_push(state->adapter, buffer);
    GstFlowReturn ret = GST_FLOW_OK;
    if (!state->have_header) {
        if (gst_adapter_available(state->adapter) < qv::kIvfFileHeaderSize)
            return GST_FLOW_OK;
        ret = TakeHeader(demux);
    }
    while (ret == GST_FLOW_OK)
        ret = TakeFrame(demux);
    return ret == GST_FLOW_CUSTOM_SUCCESS ? GST_FLOW_OK : ret;
}

gboolean DemuxSinkEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
    GstQvIvfDemux* demux = GST_QV_IVF_DEMUX(parent);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_SEGMENT: {
        const GstSegment* bytes = nullptr;
        gst_event_parse_segment(event, &bytes);
        StartPushSeek(demux, bytes);
        gst_event_unref(event);
        return TRUE;
    }
    case GST_EVENT_CAPS:
    case GST_EVENT_STREAM_START:
        // The source pad announces a stream of its own.
        gst_event_unref(event);
        return TRUE;
    case GST_EVENT_FLUSH_STOP:
        gst_adapter_clear(demux->state->adapter);
        ClearHeldFrames(demux->state);
        demux->state->discont = true;
        break;
    case GST_EVENT_EOS:
        if (!EndOfInput(demux)) {
            gst_event_unref(event);
            return TRUE;
        }
        break;
    default:
        break;
    }
    if (demux->srcpad == nullptr) {
        gst_event_unref(event);
        return TRUE;
    }
    return gst_pad_event_default(pad, parent, event);
}

bool DemuxUpstreamSeekable(GstQvIvfDemux* demux) {
    GstQuery* query = gst_query_new_seeking(GST_FORMAT_BYTES);
    gboolean seekable = FALSE;
    if (gst_pad_peer_query(demux->sinkpad, query))
        gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
    gst_query_unref(query);
    return seekable;
}

gboolean DemuxHandlePushSeek(GstQvIvfDemux* demux, GstEvent* event) {
    DemuxState* state = demux->state;
    TimeSeek asked;
    GST_OBJECT_LOCK(demux);
    if (!ParseTimeSeek(*state, event, &asked)) {
        GST_OBJECT_UNLOCK(demux);
        GST_DEBUG_OBJECT(demux, "refusing seek: only forward seeks in time");
        return FALSE;
    }
    PushSeek seek;
    seek.segment = state->segment;
    ApplyTimeSeek(asked, &seek.segment);
    seek.flags = asked.flags;
    seek.seqnum = asked.seqnum;
    seek.target = DemuxTicks(*state, seek.segment.position);
    seek.reached = ChooseKnownSeekFrame(state, &seek.segment, seek.flags, &seek.frame);
    seek.offset = state->index.size() > 0 ? state->index[seek.frame].offset
                                          : uint64_t{qv::kIvfFileHeaderSize};
    if (state->index.size() == 0)
        seek.frame = 0;
    seek.pending = true;
    state->push_seek = seek;
    GST_OBJECT_UNLOCK(demux);
    GST_DEBUG_OBJECT(demux, "seek to %" GST_TIME_FORMAT ": bytes from %" G_GUINT64_FORMAT,
                     GST_TIME_ARGS(seek.segment.position), seek.offset);
    GstEvent* bytes = gst_event_new_seek(
        1.0, GST_FORMAT_BYTES,
        static_cast<GstSeekFlags>(seek.flags & GST_SEEK_FLAG_FLUSH), GST_SEEK_TYPE_SET,
        static_cast<gint64>(seek.offset), GST_SEEK_TYPE_NONE, -1);
    gst_event_set_seqnum(bytes, seek.seqnum);
    if (gst_pad_push_event(demux->sinkpad, bytes))
        return TRUE;
    GST_OBJECT_LOCK(demux);
    state->push_seek.pending = false;
    GST_OBJECT_UNLOCK(demux);
    GST_DEBUG_OBJECT(demux, "upstream refused the seek in bytes");
    return FALSE;
}

}  // namespace qvgst
