// The demuxer's instance and the functions its units share: the element
// itself (QvIvfDemux.cpp), the stream it announces and the frames it pushes
// (QvIvfDemuxStream.cpp), pull mode with seeking (QvIvfDemuxPull.cpp) and
// push mode (QvIvfDemuxPush.cpp).
#pragma once

#include <gst/base/gstadapter.h>
#include <gst/gst.h>

#include "formats/Ivf.h"
#include "formats/IvfIndex.h"
#include "gst/QvIvfDemux.h"

GST_DEBUG_CATEGORY_EXTERN(qv_ivf_demux_debug);

namespace qvgst {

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
