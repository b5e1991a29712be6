/*
 * Implements the in-memory byte source and sink: reads copy forward from a position, writes
 * append, and patches overwrite bytes already there.
 */
#include "formats/ByteIo.h"

#include <cstring>

namespace qv {

size_t MemorySource::Read(void* out, size_t size) {
    size_t n = bytes_.size() - pos_ < size ? bytes_.size() - pos_ : size;
    if (n != 0)
        std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
}

bool MemorySink::Write(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return true;
}

bool MemorySink::Patch(uint64_t offset, const void* data, size_t size) {
    // Compared by subtraction so that offset + size cannot overflow; a patch never grows the
    // buffer.
    if (offset > bytes_.size() || size > bytes_.size() - offset)
        return false;
    if (size != 0)
        std::memcpy(bytes_.data() + offset, data, size);
    return true;
}

}  // namespace qv
