// The decoder's NEON overrides. None yet: every entry keeps its C reference.
#include "decoder/IdctDsp.h"
#include "decoder/McDsp.h"

void McDspInitArm(McDsp* /*dsp*/, unsigned /*flags*/) {}

void IdctDspInitArm(IdctDsp* /*dsp*/, unsigned /*flags*/) {}
