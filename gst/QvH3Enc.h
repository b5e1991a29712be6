// qvh3enc: encodes I420 pictures into video/x-quorvane frames.
#pragma once

#include <gst/video/gstvideoencoder.h>

G_BEGIN_DECLS

#define GST_TYPE_QV_H3_ENC (gst_qv_h3_enc_get_type())
G_DECLARE_FINAL_TYPE(GstQvH3Enc, gst_qv_h3_enc, GST, QV_H3_ENC, GstVideoEncoder)

GST_ELEMENT_REGISTER_DECLARE(qvh3enc);

G_END_DECLS
