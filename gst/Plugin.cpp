// The GStreamer plug-in "quorvane": the IVF type finder, qvivfdemux,
// qvh3dec and qvivfmux.
#include <gst/gst.h>

#include "gst/QvH3Dec.h"
#include "gst/QvIvfDemux.h"
#include "gst/QvIvfMux.h"
#include "gst/QvIvfTypeFind.h"

namespace {

gboolean PluginInit(GstPlugin* plugin) {
    gboolean done = QvRegisterIvfTypeFind(plugin);
    done = GST_ELEMENT_REGISTER(qvivfdemux, plugin) && done;
    done = GST_ELEMENT_REGISTER(qvh3dec, plugin) && done;
    done = GST_ELEMENT_REGISTER(qvivfmux, plugin) && done;
    return done;
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, quorvane,
                  "Quorvane video: IVF type finder, demuxer, decoder and muxer", PluginInit,
                  QV_GST_VERSION, "BSD", QV_GST_PACKAGE, QV_GST_ORIGIN)
