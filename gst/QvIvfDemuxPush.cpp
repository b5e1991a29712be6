// Push mode: upstream's buffers gather in an adapter, and every whole frame
// in it is pushed on. Upstream's byte segment is replaced by the demuxer's
// own time segment.
#include "gst/QvIvfDemuxState.h"

// DemuxChain drives the parsing: it stores the incoming buffer, has the file header consumed once,
// then repeats TakeFrame until a frame is incomplete or a push returns something other than OK.
// Bytes left in the adapter carry over to the next call, so input buffers may split headers and
// frames anywhere. DemuxSinkEvent handles what arrives between buffers and has EndOfInput judge
// the leftovers at EOS. state->have_header separates the two phases, and the source pad is made
// between them.
#define GST_CAT_DEFAULT qv_ivf_demux_debug

namespace qvgst {
namespace {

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
    // Tested before waiting for the payload, so a damaged size field cannot make the adapter
    // gather up to 4 GiB.
    if (size > qv::kIvfMaxFrameSize) {
        PostFrameSizeError(demux, size);
        return GST_FLOW_ERROR;
    }
    // The frame header has only been copied so far, not flushed, so after this return the next
    // call reads the same header again.
    if (gst_adapter_available(adapter) < qv::kIvfFrameHeaderSize + size)
        return GST_FLOW_CUSTOM_SUCCESS;
    gst_adapter_flush(adapter, qv::kIvfFrameHeaderSize);
    // gst_adapter_take_buffer needs a count above zero, so an empty frame gets a new, empty
    // buffer.
    GstBuffer* frame = size > 0 ? gst_adapter_take_buffer(adapter, size) : gst_buffer_new();
    return PushDemuxFrame(demux, frame, timestamp, size);
}

// Returns whether EOS should travel on downstream. Without a file header the short size makes
// StartDemuxStream post its truncation error before it would read the null pointer.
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
    case GST_EVENT_CAPS:
    case GST_EVENT_SEGMENT:
    case GST_EVENT_STREAM_START:
        // The source pad announces a stream of its own.
        gst_event_unref(event);
        return TRUE;
    case GST_EVENT_FLUSH_STOP:
        gst_adapter_clear(demux->state->adapter);
        // The partial frame from before the flush does not join up with what follows, so it is
        // dropped and the next frame is marked DISCONT.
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
    // Until the file header has been read there is no pad to forward to, so the event ends here
    // and counts as handled.
    if (demux->srcpad == nullptr) {
        gst_event_unref(event);
        return TRUE;
    }
    return gst_pad_event_default(pad, parent, event);
}

}  // namespace qvgst
