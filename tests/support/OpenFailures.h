// An open that takes several blocks, with each of its allocations failing in
// turn: every failed open leaves nothing behind and releases no block it did
// not get, and the first k that the open never reaches opens normally, with
// the close releasing everything.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/CountingAllocator.h"

// open(IAllocator*) gives a handle or null; close(handle) releases it.
// Returns how many opens failed before one succeeded.
template <typename Open, typename Close>
unsigned long FailEachAllocationOfOpen(Open open, Close close) {
    unsigned long failures = 0;
    for (unsigned long k = 1; k < 1000; ++k) {
        CountingAllocator alloc;
        alloc.FailAt(k);
        void* handle = open(alloc.get());
        if (handle != nullptr) {
            EXPECT_LT(alloc.requests(), k) << "opened although allocation " << k << " failed";
            close(handle);
            EXPECT_EQ(alloc.live_blocks(), 0u);
            EXPECT_EQ(alloc.bad_deletes(), 0u);
            return failures;
        }
        ++failures;
        EXPECT_EQ(alloc.live_blocks(), 0u) << "failing allocation " << k;
        EXPECT_EQ(alloc.bad_deletes(), 0u) << "failing allocation " << k;
    }
    ADD_FAILURE() << "the open never succeeded";
    return failures;
}
