// The peers' side: libmpeg2 decoding an MPEG-2 stream, libjpeg-turbo
// decoding JPEGs of the clip (made here at the quality whose total size is
// nearest to our intra-only stream's) to YUV planes, and libyuv's
// I420ToARGB on the planes of our decoded picture. The level is each
// library's C path or its NEON path.
#pragma once

#include "bench/arm/Driver.h"

extern const ArmTask kPeerTasks[];
extern const int kPeerTaskCount;
