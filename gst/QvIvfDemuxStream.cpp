// The stream the demuxer announces (source pad, caps, segment) and the frame
// buffers it pushes, common to pull and push mode.
#include <string>

#include "decoder/H263Decoder.h"
#include "decoder/PictureHeader.h"
#include "gst/QvIvfDemuxState.h"

// Turns a parsed IVF file header into an announced source pad and frame payloads into stamped
// buffers, and converts between file ticks and stream time. StartDemuxStream has to succeed first,
// since the time conversions and the source pad depend on the header it stores. A frame is then
// indexed, which settles its number, offset and key flag, and afterwards sent; push mode may hold
// it back between the two steps. Seeks work on the same index and segment, and a changed segment
// goes out ahead of the next frame while need_segment is set.
#define GST_CAT_DEFAULT qv_ivf_demux_debug

namespace qvgst {
namespace {

// Enough of a frame for its picture type: start code, version, temporal
// reference, size code, 16-bit width and height and the type itself.
constexpr size_t kPictureTypeBytes = 9;

GstCaps* StreamCaps(const qv::IvfHeader& header) {
    GstCaps* caps =
        gst_caps_new_simple("video/x-quorvane", "width", G_TYPE_INT, static_cast<int>(header.width),
                            "height", G_TYPE_INT, static_cast<int>(header.height), nullptr);
    // Caps fractions hold signed ints, so a rate or scale that is zero or above G_MAXINT leaves
    // the framerate out.
    if (header.rate != 0 && header.scale != 0 && header.rate <= G_MAXINT &&
        header.scale <= G_MAXINT)
        gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, static_cast<int>(header.rate),
                            static_cast<int>(header.scale), nullptr);
    return caps;
}

// The file's mean bit rate of frame data, from its size upstream and its
// duration; 0 when either is unknown.
guint MeanBitrate(GstQvIvfDemux* demux) {
    const DemuxState& state = *demux->state;
    GstClockTime duration = DemuxDuration(state);
    gint64 bytes = 0;
    if (!GST_CLOCK_TIME_IS_VALID(duration) || duration == 0 ||
        !gst_pad_peer_query_duration(demux->sinkpad, GST_FORMAT_BYTES, &bytes))
        return 0;
    // The file header and the frame headers are not picture data. With 300 frames at 30/1 and a
    // file of 1003632 bytes, the overhead is 32 + 300 * 12 = 3632, leaving 8000000 bits over 10 s,
    // or 800000 bit/s.
    uint64_t overhead =
        qv::kIvfFileHeaderSize + uint64_t{qv::kIvfFrameHeaderSize} * state.header.frame_count;
    // The subtraction below is unsigned, so a size no larger than the overhead must leave here or
    // it would wrap to a huge rate.
    if (bytes <= 0 || static_cast<uint64_t>(bytes) <= overhead)
        return 0;
    guint64 bits = (static_cast<uint64_t>(bytes) - overhead) * 8;
    guint64 rate = gst_util_uint64_scale(bits, GST_SECOND, duration);
    return rate > G_MAXUINT ? G_MAXUINT : static_cast<guint>(rate);
}

// The container's name for the whole file, and the stream's bit rate.
void PushTags(GstQvIvfDemux* demux, GstPad* pad) {
    // Scope belongs to a whole tag list, so the container's name and the stream's bit rate need
    // separate lists.
    GstTagList* global = gst_tag_list_new(GST_TAG_CONTAINER_FORMAT, "IVF", nullptr);
    gst_tag_list_set_scope(global, GST_TAG_SCOPE_GLOBAL);
    gst_pad_push_event(pad, gst_event_new_tag(global));
    guint bitrate = MeanBitrate(demux);
    if (bitrate != 0)
        gst_pad_push_event(pad, gst_event_new_tag(gst_tag_list_new(GST_TAG_BITRATE, bitrate,
                                                                   nullptr)));
}

// The pad is activated first because an inactive pad refuses events. Stream-start, caps and tags
// are sticky: pushed before the pad is added, they stay on it and reach whatever is linked later.
// The segment is left to SendDemuxFrame.
void AnnounceStream(GstQvIvfDemux* demux) {
    GstPad* pad = NewDemuxSourcePad();
    demux->srcpad = pad;
    gst_pad_set_active(pad, TRUE);
    gchar* stream_id = gst_pad_create_stream_id(pad, GST_ELEMENT(demux), nullptr);
    gst_pad_push_event(pad, gst_event_new_stream_start(stream_id));
    g_free(stream_id);
    GstCaps* caps = StreamCaps(demux->state->header);
    gst_pad_set_caps(pad, caps);
    gst_caps_unref(caps);
    PushTags(demux, pad);
    gst_element_add_pad(GST_ELEMENT(demux), pad);
    gst_element_no_more_pads(GST_ELEMENT(demux));
}

// Clears need_segment, so the event must really be pushed. A seek's seqnum is copied to let the
// application match the segment to its seek.
GstEvent* SegmentEvent(DemuxState* state) {
    GstEvent* event = gst_event_new_segment(&state->segment);
    if (state->seqnum != 0)
        gst_event_set_seqnum(event, state->seqnum);
    state->need_segment = false;
    return event;
}

void StampFrame(GstQvIvfDemux* demux, GstBuffer* frame, uint64_t timestamp, bool key) {
    DemuxState* state = demux->state;
    GST_BUFFER_PTS(frame) = DemuxTime(*state, timestamp);
    GST_BUFFER_DTS(frame) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(frame) =
        DemuxHasTimeBase(*state) ? DemuxTime(*state, 1) : GST_CLOCK_TIME_NONE;
    GST_BUFFER_OFFSET(frame) = state->next_frame;
    if (!key)
        GST_BUFFER_FLAG_SET(frame, GST_BUFFER_FLAG_DELTA_UNIT);
    // Marks just the first frame after a start, flush or seek; the flag is spent once a frame has
    // been stamped.
    if (state->discont)
        GST_BUFFER_FLAG_SET(frame, GST_BUFFER_FLAG_DISCONT);
    state->discont = false;
}

}  // namespace

bool DemuxHasTimeBase(const DemuxState& state) {
    return state.have_header && state.header.rate != 0 && state.header.scale != 0;
}

// Rounds down: at rate 30 and scale 1, tick 45 becomes 45 * 1 s / 30 = 1.5 s. The scaling function
// keeps a wide intermediate product, so large tick counts do not overflow midway.
GstClockTime DemuxTime(const DemuxState& state, uint64_t ticks) {
    if (!DemuxHasTimeBase(state))
        return GST_CLOCK_TIME_NONE;
    return gst_util_uint64_scale(ticks, static_cast<guint64>(state.header.scale) * GST_SECOND,
                                 state.header.rate);
}

// The inverse, also rounding down: 1.51 s at 30/1 is 45.3 ticks and gives 45.
uint64_t DemuxTicks(const DemuxState& state, GstClockTime time) {
    if (!DemuxHasTimeBase(state) || !GST_CLOCK_TIME_IS_VALID(time))
        return 0;
    return gst_util_uint64_scale(time, state.header.rate,
                                 static_cast<guint64>(state.header.scale) * GST_SECOND);
}

GstClockTime DemuxDuration(const DemuxState& state) {
    if (state.header.frame_count == 0)
        return GST_CLOCK_TIME_NONE;
    return DemuxTime(state, state.header.frame_count);
}

void ResetDemuxStream(GstQvIvfDemux* demux) {
    DemuxState* state = demux->state;
    // Removing the pad drops the element's reference, so the pointer is cleared right after.
    if (demux->srcpad != nullptr)
        gst_element_remove_pad(GST_ELEMENT(demux), demux->srcpad);
    demux->srcpad = nullptr;
    state->have_header = false;
    state->error_posted = false;
    state->header = qv::IvfHeader();
    state->index.Clear();
    state->next_offset = 0;
    state->next_frame = 0;
    gst_segment_init(&state->segment, GST_FORMAT_TIME);
    state->need_segment = true;
    state->discont = true;
    state->seqnum = 0;
    gst_adapter_clear(state->adapter);
    // Held frames are raw buffer pointers; they have to be unreferenced here, not merely
    // forgotten.
    ClearHeldFrames(state);
    state->scanning = false;
    state->push_seek = PushSeek();
}

bool StartDemuxStream(GstQvIvfDemux* demux, const uint8_t* bytes, size_t size) {
    DemuxState* state = demux->state;
    std::string error = "truncated IVF file header";
    // The size test comes first, so bytes may be null when size is too small; EndOfInput relies on
    // this to report a truncated header.
    if (size < qv::kIvfFileHeaderSize || !qv::DecodeIvfHeader(bytes, &state->header, &error)) {
        GST_ELEMENT_ERROR(demux, STREAM, WRONG_TYPE, ("Not a Quorvane IVF stream."),
                          ("%s", error.c_str()));
        state->error_posted = true;
        return false;
    }
    // Must be set before AnnounceStream: the bit rate tag needs the duration, which is unknown
    // while have_header is false.
    state->have_header = true;
    state->next_offset = qv::kIvfFileHeaderSize;
    GST_INFO_OBJECT(demux, "%ux%u, time base %u/%u, %u frames", state->header.width,
                    state->header.height, state->header.rate, state->header.scale,
                    state->header.frame_count);
    AnnounceStream(demux);
    return true;
}

bool IsKeyFrame(const uint8_t* data, size_t size) {
    unsigned type = 0, width = 0, height = 0;
    // The header reader only reads the bytes it is given.
    auto* bytes = const_cast<uint8_t*>(data);
    // Frames shorter than this, even empty ones, pass their true length; a header that cannot be
    // read counts as no key frame.
    unsigned length = static_cast<unsigned>(size < kPictureTypeBytes ? size : kPictureTypeBytes);
    return ReadFrameAttributes(bytes, length, &type, &width, &height) == kDecodeOk &&
           type == static_cast<unsigned>(kPictureIntra);
}

void PostFrameSizeError(GstQvIvfDemux* demux, uint32_t size) {
    GST_ELEMENT_ERROR(demux, STREAM, DEMUX, ("Damaged IVF stream."),
                      ("frame %zu claims %u bytes, more than the limit of %u",
                       demux->state->next_frame, size, qv::kIvfMaxFrameSize));
    demux->state->error_posted = true;
}

// The entry takes next_offset and next_frame before they advance. A 100-byte frame at offset 32
// moves the offset to 32 + 12 + 100 = 144. Push mode calls this under the object lock, because its
// seek handler reads the index from another thread. A buffer that cannot be mapped is recorded as
// no key frame.
bool IndexDemuxFrame(DemuxState* state, GstBuffer* frame, uint64_t timestamp, size_t frame_bytes) {
    GstMapInfo map;
    bool key = false;
    if (gst_buffer_map(frame, &map, GST_MAP_READ)) {
        key = IsKeyFrame(map.data, map.size);
        gst_buffer_unmap(frame, &map);
    }
    state->index.Add(state->next_frame, qv::IvfFrameEntry{state->next_offset, timestamp,
                                                      static_cast<uint32_t>(frame_bytes), key});
    state->next_offset += qv::kIvfFrameHeaderSize + frame_bytes;
    ++state->next_frame;
    return key;
}

GstFlowReturn SendDemuxFrame(GstQvIvfDemux* demux, const HeldFrame& frame) {
    DemuxState* state = demux->state;
    StampFrame(demux, frame.buffer, frame.timestamp, frame.key);
    // Indexing has already advanced next_frame, so the offset StampFrame set is replaced by the
    // frame's own number.
    GST_BUFFER_OFFSET(frame.buffer) = frame.number;
    if (state->need_segment)
        gst_pad_push_event(demux->srcpad, SegmentEvent(state));
    return gst_pad_push(demux->srcpad, frame.buffer);
}

GstFlowReturn PushDemuxFrame(GstQvIvfDemux* demux, GstBuffer* frame, uint64_t timestamp,
                             size_t frame_bytes) {
    size_t number = demux->state->next_frame;
    bool key = IndexDemuxFrame(demux->state, frame, timestamp, frame_bytes);
    return SendDemuxFrame(demux, HeldFrame{frame, timestamp, number, key});
}

bool ParseTimeSeek(const DemuxState& state, GstEvent* event, TimeSeek* seek) {
    GstFormat format = GST_FORMAT_UNDEFINED;
    gst_event_parse_seek(event, &seek->rate, &format, &seek->flags, &seek->start_type,
                         &seek->start, &seek->stop_type, &seek->stop);
    seek->seqnum = gst_event_get_seqnum(event);
    return format == GST_FORMAT_TIME && seek->rate > 0.0 && DemuxHasTimeBase(state);
}

// Seek types of NONE keep the segment's present values, so the caller passes a copy of the current
// segment. The resulting position is what ChooseKnownSeekFrame takes as its target.
void ApplyTimeSeek(const TimeSeek& seek, GstSegment* segment) {
    gboolean update = FALSE;
    gst_segment_do_seek(segment, seek.rate, GST_FORMAT_TIME, seek.flags, seek.start_type,
                        static_cast<guint64>(seek.start), seek.stop_type,
                        static_cast<guint64>(seek.stop), &update);
}

bool ChooseKnownSeekFrame(DemuxState* state, GstSegment* segment, GstSeekFlags flags,
                          size_t* frame) {
    uint64_t target = DemuxTicks(*state, segment->position);
    *frame = state->index.KeyAtOrBefore(target);
    bool reached = state->index.Reaches(target);
    size_t after = 0;
    bool snap_after = (flags & GST_SEEK_FLAG_SNAP_AFTER) && (flags & GST_SEEK_FLAG_KEY_UNIT);
    // With known key frames at ticks 0, 30 and 60, target 45 picks 30, or 60 when snapping after.
    // Target 65 snapping after finds none, so the result is false and the frame stays at 60.
    if (snap_after) {
        if (state->index.KeyAtOrAfter(target, &after))
            *frame = after;
        else
            reached = false;
    }
    // Leaves before the index is read below; the push-mode caller then restarts at frame 0.
    if (state->index.size() == 0)
        return false;
    bool snap = (flags & GST_SEEK_FLAG_KEY_UNIT) && !(flags & GST_SEEK_FLAG_ACCURATE);
    // An unreached target leaves the segment alone; in push mode SnapSegment moves it once the
    // scan has found its frame.
    if (reached && snap) {
        GstClockTime key_time = DemuxTime(*state, state->index[*frame].timestamp);
        segment->start = segment->position = segment->time = key_time;
    }
    return reached;
}

}  // namespace qvgst
