#include "decoder/H263Decoder.h"
#include "decoder/MacroblockLayer.h"

// Placeholder until the inter macroblock layer replaces this file: inter and
// disposable pictures are refused as if their first macroblock type were
// invalid, and nothing is decoded.
int DecodeInterPicture(DecodeInstance_t*, const Picture_t*) { return kDecodeBadMbType; }
