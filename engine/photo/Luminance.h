#pragma once

#include "engine/Bitmap.h"
#include "engine/Geometry.h"
#include "engine/MarkColor.h"

namespace orvane::photo {

// How bright `image` is under `area`, given as fractions of the image (origin top-left, y
// downward): the whole pixels the area touches are reduced to 8 by 8 with high-quality
// scaling, and the Rec. 709 weights are applied to the encoded values (0 black .. 1 white).
// Transparent pixels count as black. 0.5 when nothing can be measured (no image, or an
// overlap under one pixel wide or high).
double averageLuminance(const Bitmap& image, Rect area);

// What auto colour draws over `area` of `image` (fractions, as above): black where the pixels
// are light, white where they are dark.
MarkColor colorOver(const Bitmap& image, Rect area);

} // namespace orvane::photo
