#pragma once

// What any photo may be before it is decoded, and which decoders may open one: the bounds that
// every reader and writer checks, kept apart from the reading itself so that the JPEG and
// codec layers below it can check them too.
namespace orvane::photo {

// Larger photos are refused from their header, before a pixel is decoded: their pixels alone
// would take gigabytes, and a few bytes of file can claim that much.
inline constexpr double maxPixels = 500e6;
// No side of a copy may be longer than a JPEG can hold.
inline constexpr int maxSide = 65535;

// Whether a photo stored `width` by `height` may be decoded: both sides positive and within
// maxSide (which also bounds the upright copy, whose sides are the same two), and at most
// maxPixels in all.
inline bool withinLimits(int width, int height) {
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
           static_cast<double>(width) * height <= maxPixels;
}

enum class Decoder { jpeg, png, tiff, heif };

} // namespace orvane::photo
