/*
 * Turns picture types into letters and back through one table, whose order must match the type
 * numbers 0 to 3.
 */
#include "formats/PictureTypes.h"

#include <cstring>

namespace qv {
namespace {

const char* const kLetters[] = {"I", "P", "D", "E"};

}  // namespace

const char* PictureTypeLetter(int type) { return type >= 0 && type < 4 ? kLetters[type] : "-"; }

// Matching is exact, so "i" is refused, and a refusal leaves *type as it was.
bool PictureTypeFromLetter(const char* letter, int* type) {
    for (int t = 0; t < 4; ++t) {
        if (std::strcmp(letter, kLetters[t]) == 0) {
            *type = t;
            return true;
        }
    }
    if (std::strcmp(letter, "-") == 0) {
        *type = kUnknownPictureType;
        return true;
    }
    return false;
}

}  // namespace qv
