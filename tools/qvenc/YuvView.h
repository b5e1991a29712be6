// The encoder's view of a picture read from a file.
#pragma once

#include "encoder/PictureView.h"
#include "formats/Y4m.h"

namespace qv {

inline qvenc::PictureView ViewOf(const YuvPicture& picture) {
    qvenc::PictureView view;
    view.width = picture.width;
    view.height = picture.height;
    view.planes[0] = picture.y.data();
    view.planes[1] = picture.u.data();
    view.planes[2] = picture.v.data();
    view.strides[0] = picture.width;
    view.strides[1] = view.strides[2] = picture.chroma_width();
    return view;
}

}  // namespace qv
