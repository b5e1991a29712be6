// MD5 message digest (RFC 1321), for per-frame checksums of decoded pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

class Md5 {
public:
    Md5();
    void Update(const void* data, size_t size);
    // Finishes the digest; the object must not be updated afterwards.
    void Final(uint8_t digest[16]);
    // Final() as 32 lower-case hex digits.
    std::string FinalHex();

private:
    void Transform(const uint8_t block[64]);

    uint32_t state_[4];
    uint64_t length_ = 0;  // bytes seen
    uint8_t buffer_[64];
};

}  // namespace qv
