/*
 * Keeps the entries of an IVF file's frames so that a frame's number is its position, and scans
 * them linearly to find where a seek starts.
 */
#include "formats/IvfIndex.h"

namespace qv {

void IvfIndex::Add(size_t number, const IvfFrameEntry& entry) {
    if (number == entries_.size())
        entries_.push_back(entry);
}

bool IvfIndex::Reaches(uint64_t timestamp) const {
    for (const IvfFrameEntry& entry : entries_)
        if (entry.timestamp > timestamp)
            return true;
    return false;
}

size_t IvfIndex::KeyAtOrBefore(uint64_t timestamp) const {
    size_t found = 0;
    // With stamps 0, 1, 2, 3 and keys at frames 0 and 2, timestamp 3 gives frame 2 and timestamp 1
    // gives frame 0.
    for (size_t n = 0; n < entries_.size() && entries_[n].timestamp <= timestamp; ++n)
        if (entries_[n].key)
            found = n;
    return found;
}

bool IvfIndex::KeyAtOrAfter(uint64_t timestamp, size_t* number) const {
    for (size_t n = 0; n < entries_.size(); ++n) {
        if (entries_[n].key && entries_[n].timestamp >= timestamp) {
            *number = n;
            return true;
        }
    }
    return false;
}

}  // namespace qv
