// The allocator a host hands the plug-in: every byte the plug-in uses comes
// from it. This header is public (installed beside QuorvaneHostInterface.h)
// and declares only what a host implements; it is C++ (C++11 or later).
//
// The host implements the three operations. The plug-in calls them only from
// the thread that is calling the plug-in, asks for every block it keeps when
// a stream's decoder is opened (none while frames are decoded), and gives
// every block back, each exactly once, to the allocator that made it.
#pragma once

#if !defined(__cplusplus) || __cplusplus < 201103L
#error "IAllocator.h is a C++ header and needs C++11 or later"
#endif

struct IAllocator;

// The allocator's operation table, in slot order. Each operation takes the
// allocator itself first.
struct IAllocatorFunctions {
    // A block of at least `size` bytes, aligned as malloc's are, or null.
    // Its contents are undefined.
    void* (*New)(IAllocator* self, unsigned long size);
    // As New, with every byte 0.
    void* (*ZeroNew)(IAllocator* self, unsigned long size);
    // Releases a block that New or ZeroNew of this allocator returned.
    void (*Delete)(IAllocator* self, void* block);
};

// An allocator object: its first word points to its operation table. A host
// may put state of its own after that word.
struct IAllocator {
    const IAllocatorFunctions* functions;
};
