// The project's version as compiled into the plug-in library and every
// program built with the core.
//
// The library carries it as the text "@(#)Quorvane <version>" (the what(1)
// convention), so that a host, `strings` or `what` finds it in the file
// without loading the library: the library exports nothing but its entry.
#pragma once

namespace qv {

// What precedes the version in the text the library carries.
constexpr char kVersionMarker[] = "@(#)Quorvane ";

// The version this code was built as, "1.0.0".
const char* LibraryVersion();

}  // namespace qv
