/*
 * Turns a wanted quantiser into the change one macroblock can signal, looking up its field in the
 * decoder's delta table.
 */
#include "encoder/Dquant.h"

#include "decoder/CodeTables.h"

namespace qvenc {

QuantStep StepTowards(int current, int desired) {
    QuantStep step;
    if (desired == current)
        return step;
    int delta = desired - current;
    delta = delta > 2 ? 2 : delta < -2 ? -2 : delta;
    for (int field = 0; field < 4; ++field)
        if (nDeltaQuantTable[field] == delta)
            step.field = field;
    int q = current + delta;
    // From 31 towards 33, delta 2 gives 33, cut to 31.
    step.quant = q < 1 ? 1 : q > 31 ? 31 : q;
    return step;
}

}  // namespace qvenc
