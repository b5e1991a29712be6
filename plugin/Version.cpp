#include "plugin/Version.h"

#ifndef QV_VERSION
#error "QV_VERSION (the project version) comes from the build"
#endif

namespace qv {
namespace {

// Kept in the library even where nothing reads it: it is there to be found.
__attribute__((used)) constexpr char kVersionText[] = "@(#)Quorvane " QV_VERSION;

}  // namespace

const char* LibraryVersion() { return kVersionText + sizeof kVersionMarker - 1; }

}  // namespace qv
