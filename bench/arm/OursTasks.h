// Our side: decoding a stream, decoding it with the BGRA step, the BGRA
// step alone on its last picture, and the floor that decode plus BGRA is
// held against, a memcpy of that BGRA picture.
#pragma once

#include "bench/arm/Driver.h"

extern const ArmTask kOurTasks[];
extern const int kOurTaskCount;
