// Pull mode: a task on the sink pad reads the file header, then one frame
// after another; a seek restarts it at the key frame at or before the target.
#include "gst/QvIvfDemuxState.h"

#define GST_CAT_DEFAULT qv_ivf_demux_debug

namespace qvgst {
namespace {

// Enough of a frame, after its IVF header, for its picture type.
constexpr guint kScanBytes = 16;

// Reads exactly `size` bytes at `offset`: GST_FLOW_EOS when the file ends
// before them (a buffer of fewer bytes is dropped).
GstFlowReturn PullExactly(GstQvIvfDemux* demux, uint64_t offset, guint size, GstBuffer** out) {
    *out = nullptr;
    // On any result other than GST_FLOW_OK the caller gets a null buffer and has nothing to
    // release.
    if (size == 0) {
        // An empty frame: nothing to read (a source may answer EOS to it).
        *out = gst_buffer_new();
        return GST_FLOW_OK;
    }
    GstBuffer* buffer = nullptr;
    GstFlowReturn ret = gst_pad_pull_range(demux->sinkpad, offset, size, &buffer);
    if (ret != GST_FLOW_OK)
        return ret;
    // A source may return a short buffer at the end of the file; treating it as the end spares
    // callers a partial header or frame.
    if (gst_buffer_get_size(buffer) < size) {
        gst_buffer_unref(buffer);
        return GST_FLOW_EOS;
    }
    *out = buffer;
    return GST_FLOW_OK;
}

// The frame header at `offset`: size and timestamp.
GstFlowReturn PullFrameHeader(GstQvIvfDemux* demux, uint64_t offset, uint32_t* size,
                              uint64_t* timestamp) {
    GstBuffer* head = nullptr;
    GstFlowReturn ret = PullExactly(demux, offset, qv::kIvfFrameHeaderSize, &head);
    if (ret != GST_FLOW_OK)
        return ret;
    uint8_t bytes[qv::kIvfFrameHeaderSize];
    gst_buffer_extract(head, 0, bytes, sizeof bytes);
    gst_buffer_unref(head);
    qv::DecodeIvfFrameHeader(bytes, size, timestamp);
    return GST_FLOW_OK;
}

// Reads the file header and hands it to StartDemuxStream, as the first step of the task.
GstFlowReturn PullHeader(GstQvIvfDemux* demux) {
    GstBuffer* head = nullptr;
    GstFlowReturn ret = PullExactly(demux, 0, qv::kIvfFileHeaderSize, &head);
    // A file shorter than its header is passed on as no bytes at all, and the task then stops with
    // an error instead of a plain end of stream.
    if (ret == GST_FLOW_EOS) {
        StartDemuxStream(demux, nullptr, 0);
        return GST_FLOW_ERROR;
    }
    if (ret != GST_FLOW_OK)
        return ret;
    uint8_t bytes[qv::kIvfFileHeaderSize];
    gst_buffer_extract(head, 0, bytes, sizeof bytes);
    gst_buffer_unref(head);
    return StartDemuxStream(demux, bytes, sizeof bytes) ? GST_FLOW_OK : GST_FLOW_ERROR;
}

// The stop is exclusive: with a stop of 2 s, a frame at exactly 2 s is already past it. Without a
// valid stop or time, nothing is past.
bool PastSegmentStop(const DemuxState& state, uint64_t timestamp) {
    GstClockTime time = DemuxTime(state, timestamp);
    return GST_CLOCK_TIME_IS_VALID(state.segment.stop) && GST_CLOCK_TIME_IS_VALID(time) &&
           time >= state.segment.stop;
}

// Reads the frame at next_offset and pushes it. The header alone decides whether the data are read
// at all.
GstFlowReturn PullFrame(GstQvIvfDemux* demux) {
    DemuxState* state = demux->state;
    uint32_t size = 0;
    uint64_t timestamp = 0;
    GstFlowReturn ret = PullFrameHeader(demux, state->next_offset, &size, &timestamp);
    if (ret != GST_FLOW_OK)
        return ret;
    // Checked before pulling, so a damaged length does not ask upstream for a huge buffer.
    if (size > qv::kIvfMaxFrameSize) {
        PostFrameSizeError(demux, size);
        return GST_FLOW_ERROR;
    }
    if (PastSegmentStop(*state, timestamp))
        return GST_FLOW_EOS;
    GstBuffer* frame = nullptr;
    ret = PullExactly(demux, state->next_offset + qv::kIvfFrameHeaderSize, size, &frame);
    // A header that ends early is a normal end of file, but data missing after a complete header
    // earn a warning. Both return EOS, so frames already sent are played out.
    if (ret == GST_FLOW_EOS)
        GST_ELEMENT_WARNING(demux, STREAM, DEMUX, ("Truncated IVF stream."),
                            ("the data of frame %zu end early", state->next_frame));
    if (ret != GST_FLOW_OK)
        return ret;
    return PushDemuxFrame(demux, frame, timestamp, size);
}

void EndSegment(GstQvIvfDemux* demux) {
    const DemuxState& state = *demux->state;
    // A segment seek must not end in EOS: the application waits for the segment-done message so
    // that it can seek again and loop.
    if ((state.segment.flags & GST_SEEK_FLAG_SEGMENT) == 0) {
        gst_pad_push_event(demux->srcpad, gst_event_new_eos());
        return;
    }
    // With no stop set, the segment is reported as done at the position reached.
    gint64 stop = GST_CLOCK_TIME_IS_VALID(state.segment.stop)
                      ? static_cast<gint64>(state.segment.stop)
                      : static_cast<gint64>(state.segment.position);
    gst_element_post_message(
        GST_ELEMENT(demux), gst_message_new_segment_done(GST_OBJECT(demux), GST_FORMAT_TIME, stop));
    gst_pad_push_event(demux->srcpad, gst_event_new_segment_done(GST_FORMAT_TIME, stop));
}

// Stops the task and tells downstream why. The pause comes first, so PullLoop is not called again
// for a stream that has ended.
void PauseOnFlow(GstQvIvfDemux* demux, GstFlowReturn ret) {
    GST_DEBUG_OBJECT(demux, "pausing: %s", gst_flow_get_name(ret));
    gst_pad_pause_task(demux->sinkpad);
    // Flushing means that a seek or a shutdown is under way and will deal with the stream; without
    // a source pad there is nowhere to send an event.
    if (ret == GST_FLOW_FLUSHING || demux->srcpad == nullptr)
        return;
    if (ret == GST_FLOW_EOS) {
        EndSegment(demux);
        return;
    }
    // Codes below GST_FLOW_EOS are the fatal ones, such as not-negotiated and error. Not-linked
    // lies above it and is named separately.
    if (ret == GST_FLOW_NOT_LINKED || ret < GST_FLOW_EOS) {
        // Some failures have already posted a more exact message, which a general one should not
        // follow.
        if (!demux->state->error_posted)
            GST_ELEMENT_FLOW_ERROR(demux, ret);
        gst_pad_push_event(demux->srcpad, gst_event_new_eos());
    }
}

// One round of the task: the header first, then one frame per call. Returning between frames
// releases the stream lock, which lets a waiting seek in.
void PullLoop(gpointer data) {
    GstQvIvfDemux* demux = GST_QV_IVF_DEMUX(GST_PAD_PARENT(static_cast<GstPad*>(data)));
    GstFlowReturn ret = demux->state->have_header ? PullFrame(demux) : PullHeader(demux);
    if (ret != GST_FLOW_OK)
        PauseOnFlow(demux, ret);
}

// Indexes frames from the end of the index until one stamped after
// `timestamp` or the end of the file, reading only headers and picture types.
void ScanTo(GstQvIvfDemux* demux, uint64_t timestamp) {
    qv::IvfIndex& index = demux->state->index;
    while (!index.Reaches(timestamp)) {
        uint64_t offset = qv::kIvfFileHeaderSize;
        if (index.size() > 0) {
            const qv::IvfFrameEntry& last = index[index.size() - 1];
            offset = last.offset + qv::kIvfFrameHeaderSize + last.size;
        }
        uint32_t size = 0;
        uint64_t stamp = 0;
        if (PullFrameHeader(demux, offset, &size, &stamp) != GST_FLOW_OK ||
            size > qv::kIvfMaxFrameSize)
            return;
        GstBuffer* start = nullptr;
        guint want = size < kScanBytes ? size : kScanBytes;
        if (PullExactly(demux, offset + qv::kIvfFrameHeaderSize, want, &start) != GST_FLOW_OK)
            return;
        uint8_t bytes[kScanBytes];
        gst_buffer_extract(start, 0, bytes, want);
        gst_buffer_unref(start);
        index.Add(index.size(), qv::IvfFrameEntry{offset, stamp, size, IsKeyFrame(bytes, want)});
    }
}

// The frame to restart at for a seek: the frames up to the target are
// indexed first, so the choice is made on what the file holds.
size_t ChooseSeekFrame(GstQvIvfDemux* demux, GstSegment* segment, GstSeekFlags flags) {
    DemuxState* state = demux->state;
    ScanTo(demux, DemuxTicks(*state, segment->position));
    size_t frame = 0;
    ChooseKnownSeekFrame(state, segment, flags, &frame);
    if (state->index.size() > 0 && (flags & GST_SEEK_FLAG_KEY_UNIT) &&
        !(flags & GST_SEEK_FLAG_ACCURATE)) {
        // Snap to the chosen frame also where the file ends before the target.
        GstClockTime key_time = DemuxTime(*state, state->index[frame].timestamp);
        segment->start = segment->position = segment->time = key_time;
    }
    return state->index.size() == 0 ? 0 : frame;
}

void RestartAt(DemuxState* state, size_t frame) {
    if (state->index.size() == 0) {
        state->next_frame = 0;
        // Nothing is indexed, so reading resumes at the first frame, right behind the file header.
        state->next_offset = qv::kIvfFileHeaderSize;
    } else {
        state->next_frame = frame;
        state->next_offset = state->index[frame].offset;
    }
    state->need_segment = true;
    state->discont = true;
}

GstEvent* FlushStop(guint32 seqnum) {
    // TRUE resets running time, so playback after the flush counts from zero again.
    GstEvent* event = gst_event_new_flush_stop(TRUE);
    gst_event_set_seqnum(event, seqnum);
    return event;
}

void StartPullTask(GstQvIvfDemux* demux) {
    // The pad is passed as the task's data, and PullLoop finds the element as its parent. Starting
    // a paused task resumes it.
    gst_pad_start_task(demux->sinkpad, PullLoop, demux->sinkpad, nullptr);
}

}  // namespace

gboolean DemuxSinkActivateMode(GstPad* pad, GstObject* parent, GstPadMode mode, gboolean active) {
    GstQvIvfDemux* demux = GST_QV_IVF_DEMUX(parent);
    // Set before the task starts, and cleared again on deactivation.
    demux->state->pull_mode = mode == GST_PAD_MODE_PULL && active;
    if (mode != GST_PAD_MODE_PULL)
        return TRUE;
    // Stopping waits for the current PullLoop round to finish, so the task is gone when this
    // returns.
    if (!active)
        return gst_pad_stop_task(pad);
    StartPullTask(demux);
    return TRUE;
}

gboolean DemuxHandleSeek(GstQvIvfDemux* demux, GstEvent* event) {
    DemuxState* state = demux->state;
    TimeSeek seek;
    if (!ParseTimeSeek(*state, event, &seek)) {
        GST_DEBUG_OBJECT(demux, "refusing seek: only forward seeks in time");
        return FALSE;
    }
    const GstSeekFlags flags = seek.flags;
    const guint32 seqnum = seek.seqnum;
    bool flush = (flags & GST_SEEK_FLAG_FLUSH) != 0;
    if (flush) {
        GstEvent* start_flush = gst_event_new_flush_start();
        gst_event_set_seqnum(start_flush, seqnum);
        gst_pad_push_event(demux->srcpad, gst_event_ref(start_flush));
        gst_pad_push_event(demux->sinkpad, start_flush);
    } else {
        gst_pad_pause_task(demux->sinkpad);
    }
    GST_PAD_STREAM_LOCK(demux->sinkpad);
    // Upstream leaves flushing first: the new start is found by reading it.
    if (flush)
        gst_pad_push_event(demux->sinkpad, FlushStop(seqnum));
    GstSegment segment = state->segment;
    ApplyTimeSeek(seek, &segment);
    size_t frame = ChooseSeekFrame(demux, &segment, flags);
    if (flush)
        gst_pad_push_event(demux->srcpad, FlushStop(seqnum));
    state->segment = segment;
    state->seqnum = seqnum;
    RestartAt(state, frame);
    GST_DEBUG_OBJECT(demux, "seek to %" GST_TIME_FORMAT " restarts at frame %zu",
                     GST_TIME_ARGS(segment.start), frame);
    StartPullTask(demux);
    GST_PAD_STREAM_UNLOCK(demux->sinkpad);
    return TRUE;
}

}  // namespace qvgst
