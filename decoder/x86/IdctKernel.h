// The 8-point kernel of the inverse transform over vectors of 32-bit lanes,
// written once for any vector width: `Ops` gives the lane operations
// (wrapping add, subtract and low multiply by a constant, shifts). Each SIMD
// unit includes it and gets its own copy, compiled with its own flags.
#pragma once

namespace {

// One kernel over the lanes of `Ops::V`. With `kHighZero`, x4..x7 are known
// to be zero and their terms are left out (they add nothing, wrapped or not).
template <typename Ops, int kRound, int kShift, bool kHighZero>
inline void LlmKernel(const typename Ops::V x[8], typename Ops::V y[8]) {
    using V = typename Ops::V;
    const V round = Ops::Set(kRound);
    V z1, t2, t3, t0, t1, s1, s2, s3, s4;
    if (kHighZero) {
        z1 = Ops::Mul(x[2], 4433);
        t2 = z1;
        t3 = Ops::Add(z1, Ops::Mul(x[2], 6270));
        t0 = Ops::Add(Ops::Shl13(x[0]), round);
        t1 = t0;
        s1 = x[1];
        s2 = x[3];
        s3 = x[3];
        s4 = x[1];
    } else {
        z1 = Ops::Mul(Ops::Add(x[2], x[6]), 4433);
        t2 = Ops::Sub(z1, Ops::Mul(x[6], 15137));
        t3 = Ops::Add(z1, Ops::Mul(x[2], 6270));
        t0 = Ops::Add(Ops::Shl13(Ops::Add(x[0], x[4])), round);
        t1 = Ops::Add(Ops::Shl13(Ops::Sub(x[0], x[4])), round);
        s1 = Ops::Add(x[7], x[1]);
        s2 = Ops::Add(x[5], x[3]);
        s3 = Ops::Add(x[7], x[3]);
        s4 = Ops::Add(x[5], x[1]);
    }
    const V e0 = Ops::Add(t0, t3);
    const V e3 = Ops::Sub(t0, t3);
    const V e1 = Ops::Add(t1, t2);
    const V e2 = Ops::Sub(t1, t2);

    const V z5 = Ops::Mul(Ops::Add(s3, s4), 9633);
    s1 = Ops::Mul(s1, -7373);
    s2 = Ops::Mul(s2, -20995);
    s3 = Ops::Add(Ops::Mul(s3, -16069), z5);
    s4 = Ops::Add(Ops::Mul(s4, -3196), z5);
    V o0 = Ops::Add(s1, s3);
    V o1 = Ops::Add(s2, s4);
    if (!kHighZero) {
        o0 = Ops::Add(Ops::Mul(x[7], 2446), o0);
        o1 = Ops::Add(Ops::Mul(x[5], 16819), o1);
    }
    const V o2 = Ops::Add(Ops::Mul(x[3], 25172), Ops::Add(s2, s3));
    const V o3 = Ops::Add(Ops::Mul(x[1], 12299), Ops::Add(s1, s4));

    y[0] = Ops::template Sar<kShift>(Ops::Add(e0, o3));
    y[7] = Ops::template Sar<kShift>(Ops::Sub(e0, o3));
    y[1] = Ops::template Sar<kShift>(Ops::Add(e1, o2));
    y[6] = Ops::template Sar<kShift>(Ops::Sub(e1, o2));
    y[2] = Ops::template Sar<kShift>(Ops::Add(e2, o1));
    y[5] = Ops::template Sar<kShift>(Ops::Sub(e2, o1));
    y[3] = Ops::template Sar<kShift>(Ops::Add(e3, o0));
    y[4] = Ops::template Sar<kShift>(Ops::Sub(e3, o0));
}

}  // namespace
