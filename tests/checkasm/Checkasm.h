// What the kernel checks share: a repeatable random source, buffers with
// canaries around the area a kernel may write, their comparison, and the
// levels to check.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/CpuLevels.h"
#include "tests/support/Xorshift32.h"

namespace checkasm {

// The same inputs on every run and every machine.
using Random = Xorshift32;

// A block of `rows` rows of `row_elems` elements `stride` elements apart,
// inside a buffer with `margin` canary elements before, after and between
// the rows.
template <typename T>
class GuardedRows {
public:
    static constexpr T kCanary = static_cast<T>(0xa5a5a5a5u);

    GuardedRows(int rows, int row_elems, int stride, int margin = 64)
        : rows_(rows),
          row_elems_(row_elems),
          stride_(stride),
          margin_(margin),
          elems_(static_cast<size_t>(2 * margin + rows * stride), kCanary) {}
    T* origin() { return elems_.data() + margin_; }
    const std::vector<T>& elems() const { return elems_; }
    // True when every element outside the rows still holds the canary.
    bool CanariesIntact() const {
        for (size_t i = 0; i < elems_.size(); ++i) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(i) - margin_;
            const bool inside = at >= 0 && at < rows_ * stride_ && at % stride_ < row_elems_;
            if (!inside && elems_[i] != kCanary)
                return false;
        }
        return true;
    }

private:
    int rows_;
    int row_elems_;
    int stride_;
    int margin_;
    std::vector<T> elems_;
};

// `got` holds what `want` holds, canaries included, and its canaries are
// intact: the fast entry wrote the reference's bytes and nothing else.
template <typename T>
::testing::AssertionResult SameWrites(const GuardedRows<T>& want, const GuardedRows<T>& got) {
    const std::vector<T>& w = want.elems();
    const std::vector<T>& g = got.elems();
    if (w.size() != g.size())
        return ::testing::AssertionFailure() << "buffers of " << w.size() << " and " << g.size();
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i] != g[i])
            return ::testing::AssertionFailure()
                   << "element " << i << " is " << +g[i] << ", the reference wrote " << +w[i];
    if (!got.CanariesIntact())
        return ::testing::AssertionFailure() << "a canary was overwritten";
    return ::testing::AssertionSuccess();
}

// A kernel table as `init` fills it.
template <typename Dsp>
Dsp Filled(void (*init)(Dsp*)) {
    Dsp dsp;
    init(&dsp);
    return dsp;
}

// Calls check(dsp, level) with the table `init` fills for each SIMD level
// the machine has, and stops after a level whose check failed fatally, as
// an ASSERT in a test's own loop over the levels would.
template <typename Dsp, typename Check>
void ForEachSimdLevel(void (*init)(Dsp*, unsigned), Check check) {
    for (const CpuLevel_t& level : SimdCpuLevels()) {
        Dsp dsp;
        init(&dsp, level.flags);
        check(static_cast<const Dsp&>(dsp), level);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Names a level in a test's output.
inline std::string At(const CpuLevel_t& level, const std::string& what) {
    return std::string(level.name) + ": " + what;
}

}  // namespace checkasm
