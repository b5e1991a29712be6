// File names for one file per frame, the rule qvdec's outputs and qvenc's
// inputs share: a pattern with one %d conversion, optionally zero-padded to a
// width (out_%04d.png), and %% for a percent sign.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class FileNamePattern {
public:
    // False with *error set for a pattern without exactly one %d, or with
    // any other conversion. With `single` (one picture is written) a name
    // without any % is taken as it is.
    bool Parse(const std::string& pattern, std::string* error, bool single = false);
    std::string Format(uint32_t number) const;

private:
    std::string head_;
    std::string tail_;
    int width_ = 0;
    bool zero_pad_ = false;
    bool literal_ = false;  // one picture's own name, without a number
};

}  // namespace qv
