// qvivfdemux: splits IVF files of fourcc QVH3 into one buffer per frame,
// caps video/x-quorvane, in pull mode (with seeking) or push mode.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_QV_IVF_DEMUX (gst_qv_ivf_demux_get_type())
G_DECLARE_FINAL_TYPE(GstQvIvfDemux, gst_qv_ivf_demux, GST, QV_IVF_DEMUX, GstElement)

GST_ELEMENT_REGISTER_DECLARE(qvivfdemux);

G_END_DECLS
