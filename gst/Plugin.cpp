// The GStreamer plug-in "quorvane": the IVF type finder, qvivfdemux,
// qvh3dec, qvh3enc and qvivfmux.
#include <gst/gst.h>

#include "gst/QvH3Dec.h"
#include "gst/QvH3Enc.h"
#include "gst/QvIvfDemux.h"
#include "gst/QvIvfMux.h"
#include "gst/QvIvfTypeFind.h"

namespace {

// Registers the type finder and the four elements when GStreamer loads the plug-in. Each call
// stands to the left of &&, so one failure does not stop the later registrations, yet the result
// is TRUE only if all of them succeeded.
gboolean PluginInit(GstPlugin* plugin) {
    gboolean done = QvRegisterIvfTypeFind(plugin);
    done = GST_ELEMENT_REGISTER(qvivfdemux, plugin) && done;
    done = GST_ELEMENT_REGISTER(qvh3dec, plugin) && done;
    done = GST_ELEMENT_REGISTER(qvivfmux, plugin) && done;
    done = GST_ELEMENT_REGISTER(qvh3enc, plugin) && done;
    return done;
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, quorvane,
                  "Quorvane video: IVF type finder, demuxer, decoder, encoder and muxer", PluginInit,
                  QV_GST_VERSION, "BSD", QV_GST_PACKAGE, QV_GST_ORIGIN)
