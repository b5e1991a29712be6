// libjpeg-turbo as a peer for intra-only streams: JPEGs of the clip's
// pictures (4:2:0), encoded at the quality whose total size is nearest to a
// target, decoded to YUV planes. One private copy of the library per level:
// libjpeg-turbo reads JSIMD_FORCENONE once, at its first SIMD query, so the
// C copy makes its first call while that variable is set.
#pragma once

#include <string>
#include <vector>

#include <turbojpeg.h>

#include "bench/peers/LibraryCopy.h"
#include "bench/peers/Media.h"

using JpegSet = std::vector<std::vector<unsigned char>>;

class JpegPeer {
public:
    JpegPeer() = default;
    ~JpegPeer();
    JpegPeer(const JpegPeer&) = delete;
    JpegPeer& operator=(const JpegPeer&) = delete;

    // Loads a copy with SIMD, or with its C code only; `clip` gives the
    // picture of the first call.
    bool Load(bool simd, const Clip& clip);
    // The clip as JPEGs at `quality` (1..100).
    JpegSet Encode(const Clip& clip, int quality);
    // The quality whose JPEGs of the clip are nearest to `bytes` in all.
    int QualityForSize(const Clip& clip, size_t bytes);
    // Decodes every JPEG once to YUV; the number that failed.
    int DecodePass(const JpegSet& jpegs);
    // Luma PSNR of the decoded JPEGs against the clip.
    double Psnr(const JpegSet& jpegs, const Clip& clip);
    const std::string& error() const { return error_; }

private:
    bool Bind();

    LibraryCopy copy_;
    decltype(&tjInitCompress) init_compress_ = nullptr;
    decltype(&tjInitDecompress) init_decompress_ = nullptr;
    decltype(&tjCompressFromYUVPlanes) compress_ = nullptr;
    decltype(&tjDecompressToYUVPlanes) decompress_ = nullptr;
    decltype(&tjFree) free_ = nullptr;
    decltype(&tjDestroy) destroy_ = nullptr;
    tjhandle compressor_ = nullptr;
    tjhandle decompressor_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<unsigned char> y_, u_, v_;
    std::string error_;
};

size_t TotalBytes(const JpegSet& jpegs);
