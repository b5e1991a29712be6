// The one set of words the tools use for picture types: the letters I
// (intra, a key frame), P (inter), D (disposable inter) and E (empty: no
// macroblocks), and "-" where a header could not be read.
#pragma once

namespace qv {

constexpr int kUnknownPictureType = -1;

// The letter of picture type 0..3, "-" for any other value.
const char* PictureTypeLetter(int type);
// The type of a letter as PictureTypeLetter writes it; false for others.
bool PictureTypeFromLetter(const char* letter, int* type);

}  // namespace qv
