// The type finder for IVF files of fourcc QVH3. It suggests
// video/x-quorvane-ivf, ranked above the generic IVF type finder so that
// auto-plugging reaches qvivfdemux; IVF files of other fourccs get no
// suggestion from it and keep the generic video/x-ivf.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

gboolean QvRegisterIvfTypeFind(GstPlugin* plugin);

G_END_DECLS
