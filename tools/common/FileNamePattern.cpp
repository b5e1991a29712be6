/*
 * Splits a file name pattern at its one %d into the text before and after it, then builds names by
 * putting a number between the two. Parse resets and fills the fields that Format reads, so Format
 * relies on a Parse that returned true. A literal name ignores the number.
 */
#include "tools/common/FileNamePattern.h"

#include <cctype>

namespace qv {
namespace {

// Longest width a conversion may ask for; anything longer is a typing error.
constexpr int kMaxWidth = 9;

}  // namespace

bool FileNamePattern::Parse(const std::string& pattern, std::string* error, bool single) {
    head_.clear();
    tail_.clear();
    width_ = 0;
    zero_pad_ = false;
    literal_ = single && pattern.find('%') == std::string::npos;
    if (literal_) {
        head_ = pattern;
        return true;
    }
    bool seen = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        std::string& out = seen ? tail_ : head_;
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool zero = j < pattern.size() && pattern[j] == '0';
        if (zero)
            ++j;
        int width = 0;
        // The width is tested before each further digit, so it stays at 99 or less and cannot
        // overflow: %012d stops at 12 and is refused below.
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) &&
               width <= kMaxWidth)
            width = 10 * width + (pattern[j++] - '0');
        if (j >= pattern.size() || pattern[j] != 'd' || width > kMaxWidth || seen) {
            *error = "the file name pattern '" + pattern +
                     "' must hold exactly one %d (such as %04d) and no other % conversion";
            return false;
        }
        seen = true;
        zero_pad_ = zero;
        width_ = width;
        // j is on the d; the loop's ++i then steps past it.
        i = j;
    }
    if (!seen) {
        *error = "the file name '" + pattern +
                 "' needs a %d for the frame number, such as out_%04d.png (or --limit 1 or "
                 "--frame N to write one picture)";
        return false;
    }
    return true;
}

std::string FileNamePattern::Format(uint32_t number) const {
    if (literal_)
        return head_;
    std::string digits = std::to_string(number);
    // The width is a minimum: with %04d, 7 becomes 0007 while 12345 keeps all its digits.
    if (static_cast<int>(digits.size()) < width_)
        digits.insert(0, static_cast<size_t>(width_) - digits.size(), zero_pad_ ? '0' : ' ');
    return head_ + digits + tail_;
}

}  // namespace qv
