// Quantiser changes carried by DQUANT: at most 2 either way per macroblock,
// clamped to 1..31 as the decoder clamps them.
#pragma once

namespace qvenc {

struct QuantStep {
    int field = -1;  // 2-bit DQUANT field, -1 for none
    int quant = 0;   // quantiser after the change (clamped to 1..31)
};

// The step from `current` towards `desired`; a desired value outside 1..31
// asks for a step that the clamp then cuts short.
QuantStep StepTowards(int current, int desired);

}  // namespace qvenc
