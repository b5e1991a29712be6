// qvh3dec: decodes video/x-quorvane frames into I420 pictures, or into BGRA
// or BGRx through the core's own colour conversion when downstream asks.
#pragma once

#include <gst/video/gstvideodecoder.h>

G_BEGIN_DECLS

#define GST_TYPE_QV_H3_DEC (gst_qv_h3_dec_get_type())
G_DECLARE_FINAL_TYPE(GstQvH3Dec, gst_qv_h3_dec, GST, QV_H3_DEC, GstVideoDecoder)

GST_ELEMENT_REGISTER_DECLARE(qvh3dec);

G_END_DECLS
