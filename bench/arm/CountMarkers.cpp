#include "bench/arm/CountMarkers.h"

namespace {

// Distinct stores keep the two bodies apart, so that no pass folds one
// marker into the other.
volatile int g_marker_state = 0;

}  // namespace

extern "C" {

__attribute__((noinline, noipa)) void qv_count_begin() { g_marker_state = 1; }
__attribute__((noinline, noipa)) void qv_count_end() { g_marker_state = 2; }

}
