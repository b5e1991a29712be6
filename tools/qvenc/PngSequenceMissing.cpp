// Stands in for the PNG sequence input in builds without libpng or libyuv:
// the input is known and refused with the reason.
#include "tools/qvenc/PictureSource.h"

namespace qv {

std::unique_ptr<PictureSource> OpenPngSequence(const InputSpec& input_spec, std::string* error) {
    *error = "'" + input_spec.path +
             "' names a sequence of PNG files, but this qvenc was built without libpng and "
             "libyuv, so it reads Y4M and raw I420 only";
    return nullptr;
}

}  // namespace qv
