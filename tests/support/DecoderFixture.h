// Tests on one decoder of Width x Height, opened on a counting allocator
// before each test and closed after it.
#pragma once

#include <gtest/gtest.h>

#include "decoder/DecodeInstance.h"
#include "decoder/H263Decoder.h"
#include "tests/support/CountingAllocator.h"

template <int Width, int Height>
class DecoderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(H263DecompressOpen(&handle_, Width, Height, alloc_.get()), 0);
        dec_ = static_cast<DecodeInstance_t*>(handle_);
    }
    void TearDown() override { H263DecompressClose(handle_); }

    CountingAllocator alloc_;
    void* handle_ = nullptr;
    DecodeInstance_t* dec_ = nullptr;
};
