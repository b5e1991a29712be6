// qvivfmux: writes video/x-quorvane frames into an IVF file (fourcc QVH3).
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_QV_IVF_MUX (gst_qv_ivf_mux_get_type())
G_DECLARE_FINAL_TYPE(GstQvIvfMux, gst_qv_ivf_mux, GST, QV_IVF_MUX, GstElement)

GST_ELEMENT_REGISTER_DECLARE(qvivfmux);

G_END_DECLS
