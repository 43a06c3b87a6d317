/*
 * Gives the mean luminance, from 0 to 1, of a bitmap region given in fractions of the bitmap's
 * size.
 */
#pragma once
// TEMPORARY STAND-IN until the real engine/Luminance.h lands; not engine code.

#include "engine/Bitmap.h"
#include "engine/Geometry.h"

#include <algorithm>
#include <cmath>

namespace orvane::Exporter {

inline double averageLuminance(const Bitmap& bitmap, Rect r) {
    const int x0 = std::max(0, int(r.x * bitmap.width));
    const int y0 = std::max(0, int(r.y * bitmap.height));
    // The far edge is rounded up, so a partly covered pixel counts; a width of 100 with x 0.25 and
    // width 0.5 gives columns 25 to 74.
    const int x1 = std::min(bitmap.width, int(std::ceil((r.x + r.width) * bitmap.width)));
    const int y1 = std::min(bitmap.height, int(std::ceil((r.y + r.height) * bitmap.height)));
    if (x1 <= x0 || y1 <= y0) {
        // An empty or off-bitmap region reads as mid grey.
        return 0.5;
    }
    double sum = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const auto* p = bitmap.row(y) + x * bitmap.channels;
            sum += (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255;
        }
    }
    return sum / ((x1 - x0) * (y1 - y0));
}

} // namespace orvane::Exporter
