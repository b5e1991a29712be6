// Continuous benchmark content made from one still picture: a slow pan with
// a zoom over the still, resampled to any size. Fixed-point arithmetic only,
// so every machine makes the same pictures.
#pragma once

#include <string>

#include "formats/Y4m.h"

// The path is fixed per picture number, not per clip length: picture t of a
// 10-picture clip is picture t of a 60-picture one.
constexpr int kSynthPathPictures = 60;

// Picture `t` of the path over `still`, at width x height (even sizes).
void SynthPicture(const qv::YuvPicture& still, int t, int width, int height,
                  qv::YuvPicture* out);

// Writes `pictures` pictures of the path over the first picture of the
// Y4M file `still_path` to `out_path`; false with a message on failure.
bool WriteSynthClip(const std::string& still_path, int width, int height, int pictures,
                    const std::string& out_path);
