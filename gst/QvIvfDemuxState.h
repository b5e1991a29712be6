// The demuxer's instance and the functions its units share: the element
// itself (QvIvfDemux.cpp), the stream it announces and the frames it pushes
// (QvIvfDemuxStream.cpp), pull mode with seeking (QvIvfDemuxPull.cpp) and
// push mode (QvIvfDemuxPush.cpp).
#pragma once

#include <gst/base/gstadapter.h>
#include <gst/gst.h>

#include <vector>

#include "formats/Ivf.h"
#include "formats/IvfIndex.h"
#include "gst/QvIvfDemux.h"

GST_DEBUG_CATEGORY_EXTERN(qv_ivf_demux_debug);

namespace qvgst {

// A frame read while a push-mode seek looks for its start, kept until the
// frames before the target turn out to be needed or not.
struct HeldFrame {
    GstBuffer* buffer = nullptr;
    uint64_t timestamp = 0;
    size_t number = 0;
    bool key = false;
};

// A push-mode seek: the segment and the frame to restart at, sent upstream
// as a seek in bytes and taken up when upstream's new segment arrives.
struct PushSeek {
    bool pending = false;  // sent upstream, its data not yet arrived
    GstSegment segment;
    GstSeekFlags flags = GST_SEEK_FLAG_NONE;
    guint32 seqnum = 0;
    size_t frame = 0;          // a key frame, or 0
    uint64_t offset = 0;       // of its frame header
    bool reached = false;      // the index reaches the target: start at `frame`
    uint64_t target = 0;       // in time-base units
};

// Everything the demuxer keeps about the file it reads. GObject does not run
// C++ constructors, so the instance holds this behind a pointer.
struct DemuxState {
    bool pull_mode = false;
    bool have_header = false;
    bool error_posted = false;  // the element has posted its own error
    qv::IvfHeader header;
    qv::IvfIndex index;
    uint64_t next_offset = 0;  // file offset of the next frame header
    size_t next_frame = 0;     // number of the next frame
    GstSegment segment;
    bool need_segment = true;
    bool discont = true;
    guint32 seqnum = 0;             // of the seek the coming segment answers, or 0
    GstAdapter* adapter = nullptr;  // push mode's unparsed bytes
    // Push mode's seek (under the object lock while pending), and while
    // `scanning` the frames read since the last key frame before the target.
    PushSeek push_seek;
    bool scanning = false;
    GstSeekFlags scan_flags = GST_SEEK_FLAG_NONE;  // of the seek being looked for
    uint64_t scan_target = 0;                       // in time-base units
    std::vector<HeldFrame> held;
    size_t held_bytes = 0;
};

}  // namespace qvgst

struct _GstQvIvfDemux {
    GstElement parent;
    GstPad* sinkpad;
    GstPad* srcpad;  // made once the file header has been read
    qvgst::DemuxState* state;
};

namespace qvgst {

// A source pad with the element's seek and query handlers, not yet added.
GstPad* NewDemuxSourcePad();
// Forgets the stream: no header, no index, no source pad.
void ResetDemuxStream(GstQvIvfDemux* demux);
// Checks a file header; on success adds the source pad with its caps.
// Otherwise posts an element error and returns false.
bool StartDemuxStream(GstQvIvfDemux* demux, const uint8_t* bytes, size_t size);
// Pushes frame state->next_frame (buffer taken over) and advances.
GstFlowReturn PushDemuxFrame(GstQvIvfDemux* demux, GstBuffer* frame, uint64_t timestamp,
                             size_t frame_bytes);
// Records frame state->next_frame in the index and advances, without
// pushing it; returns whether it is a key frame.
bool IndexDemuxFrame(DemuxState* state, GstBuffer* frame, uint64_t timestamp, size_t frame_bytes);
// Pushes an indexed frame (buffer taken over), with the segment first when
// one is due.
GstFlowReturn SendDemuxFrame(GstQvIvfDemux* demux, const HeldFrame& frame);
// The frame a seek to segment->position restarts at, from the frames known
// so far: the key frame at or before the target (at or after it for a
// key-unit seek snapping after), the segment snapped to it for key-unit
// seeks. Returns false when the known frames do not reach the target, and
// then *frame is the last key frame known.
bool ChooseKnownSeekFrame(DemuxState* state, GstSegment* segment, GstSeekFlags flags,
                          size_t* frame);
// A seek event's fields, for a forward seek in time.
struct TimeSeek {
    gdouble rate = 1.0;
    GstSeekFlags flags = GST_SEEK_FLAG_NONE;
    GstSeekType start_type = GST_SEEK_TYPE_NONE;
    GstSeekType stop_type = GST_SEEK_TYPE_NONE;
    gint64 start = 0;
    gint64 stop = 0;
    guint32 seqnum = 0;
};
// Reads a seek event; false for any seek but a forward one in time, or a
// file without a time base.
bool ParseTimeSeek(const DemuxState& state, GstEvent* event, TimeSeek* seek);
// `segment` as the seek leaves it.
void ApplyTimeSeek(const TimeSeek& seek, GstSegment* segment);
// Push mode: a seek in time answered by a seek in bytes upstream.
gboolean DemuxHandlePushSeek(GstQvIvfDemux* demux, GstEvent* event);
// Releases the frames a push-mode seek holds back.
void ClearHeldFrames(DemuxState* state);
// Push mode: whether upstream can seek in bytes.
bool DemuxUpstreamSeekable(GstQvIvfDemux* demux);
// Posts the element error for a frame header of an impossible size.
void PostFrameSizeError(GstQvIvfDemux* demux, uint32_t size);
// Whether picture data start a key frame (an intra picture).
bool IsKeyFrame(const uint8_t* data, size_t size);

// File time-base units to stream time and back; GST_CLOCK_TIME_NONE (or 0)
// when the file header gives no usable time base.
GstClockTime DemuxTime(const DemuxState& state, uint64_t ticks);
uint64_t DemuxTicks(const DemuxState& state, GstClockTime time);
GstClockTime DemuxDuration(const DemuxState& state);
bool DemuxHasTimeBase(const DemuxState& state);

gboolean DemuxSinkActivateMode(GstPad* pad, GstObject* parent, GstPadMode mode, gboolean active);
gboolean DemuxHandleSeek(GstQvIvfDemux* demux, GstEvent* event);
GstFlowReturn DemuxChain(GstPad* pad, GstObject* parent, GstBuffer* buffer);
gboolean DemuxSinkEvent(GstPad* pad, GstObject* parent, GstEvent* event);

}  // namespace qvgst
