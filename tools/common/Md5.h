// MD5 digests (RFC 1321) for per-frame checksums of decoded pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

// Incremental digest: any number of Update calls, then HexDigest once.
class Md5 {
public:
    Md5();
    void Update(const uint8_t* data, size_t size);
    // Finishes the digest and returns it as 32 lower-case hex digits. The
    // object starts afresh afterwards.
    std::string HexDigest();

private:
    void Reset();
    void Block(const uint8_t block[64]);

    uint32_t state_[4];
    uint64_t length_;  // bytes hashed so far
    uint8_t buffer_[64];
    size_t buffered_;
};

std::string Md5Hex(const uint8_t* data, size_t size);

}  // namespace qv
