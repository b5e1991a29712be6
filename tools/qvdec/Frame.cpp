/*
 * Gives the plane sizes that ForEachRow walks. Half sizes round up, so a 5x3 YUV picture has a 5x3
 * Y plane and 3x2 U and V planes.
 */
#include "tools/qvdec/Frame.h"

namespace qvdec {

int PlaneCount(const Picture& picture) { return picture.layout == PixelLayout::kBgra ? 1 : 3; }

size_t PlaneRowBytes(const Picture& picture, int plane) {
    size_t width = static_cast<size_t>(picture.width);
    if (picture.layout == PixelLayout::kBgra)
        return 4 * width;
    return plane == 0 ? width : (width + 1) / 2;
}

int PlaneRows(const Picture& picture, int plane) {
    if (picture.layout == PixelLayout::kBgra || plane == 0)
        return picture.height;
    return (picture.height + 1) / 2;
}

}  // namespace qvdec
