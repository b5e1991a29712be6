// What the demuxer knows of an IVF file's frames, in file order: where each
// frame's header lies, its timestamp and whether it is a key frame. Grown as
// frames are read or scanned, and searched to start a seek at a key frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

struct IvfFrameEntry {
    uint64_t offset = 0;     // of the frame's 12-byte header in the file
    uint64_t timestamp = 0;  // in the file's time-base units
    uint32_t size = 0;       // of the frame's data, after its header
    bool key = false;
};

class IvfIndex {
public:
    void Clear() { entries_.clear(); }
    // Records frame `number` when it is the next unknown one; frames already
    // known, or beyond a gap, are ignored.
    void Add(size_t number, const IvfFrameEntry& entry);

    size_t size() const { return entries_.size(); }
    const IvfFrameEntry& operator[](size_t number) const { return entries_[number]; }
    // True once a known frame is stamped after `timestamp`.
    bool Reaches(uint64_t timestamp) const;

    // The last key frame, among the frames in file order up to the first
    // one stamped after `timestamp`, or frame 0 when there is none.
    size_t KeyAtOrBefore(uint64_t timestamp) const;
    // The first key frame stamped at or after `timestamp`; false when the
    // known frames have none.
    bool KeyAtOrAfter(uint64_t timestamp, size_t* number) const;

private:
    std::vector<IvfFrameEntry> entries_;
};

}  // namespace qv
