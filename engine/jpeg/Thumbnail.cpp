/*
 * Makes small JPEG previews by shrinking RGB pixels with a box average and compressing them with
 * libjpeg. The span overload first decodes through decodeRgb, asking for `side`. The Bitmap
 * overload starts from pixels already at hand. Both then pass through averagedDown and encodeRgb.
 */
#include "engine/jpeg/Thumbnail.h"

#include "engine/jpeg/Lib.h"

#include <algorithm>
#include <cmath>

namespace orvane::jpeg {

namespace {

// Each pixel of the result is the average of the source pixels it covers.
Bitmap averagedDown(const Bitmap& from, int side) {
    // Capped at 1, so a picture already within `side` keeps its size; otherwise its longer edge
    // becomes `side`: 1000 by 600 at 160 gives 160 by 96.
    const double scale =
        std::min(1.0, static_cast<double>(side) / std::max(from.width, from.height));
    const int width = std::max(1, static_cast<int>(std::lround(from.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(from.height * scale)));
    Bitmap to = Bitmap::allocate(width, height, 3);
    for (int y = 0; y < to.height; ++y) {
        // From 600 rows to 96, row 0 covers source rows 0 to 5 and row 1 covers 6 to 11; the max
        // keeps at least one source row when the sizes are equal.
        const int y0 = y * from.height / to.height;
        const int y1 = std::max(y0 + 1, (y + 1) * from.height / to.height);
        for (int x = 0; x < to.width; ++x) {
            const int x0 = x * from.width / to.width;
            const int x1 = std::max(x0 + 1, (x + 1) * from.width / to.width);
            long sum[3] = {0, 0, 0};
            for (int j = y0; j < y1; ++j) {
                const std::uint8_t* p = from.row(j) + static_cast<std::size_t>(x0) * 3;
                for (int i = x0; i < x1; ++i, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            const long count = static_cast<long>(y1 - y0) * (x1 - x0);
            std::uint8_t* q = to.row(y) + static_cast<std::size_t>(x) * 3;
            for (int c = 0; c < 3; ++c) {
                // Adding half the count rounds to the nearest value instead of down.
                q[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
            }
        }
    }
    return to;
}

Encoded encodeRgb(const Bitmap& picture, int quality) {
    Encoder encoder;
    jpeg_compress_struct& info = encoder.info();
    JSAMPROW row[1];
    // An error inside libjpeg jumps back here through the encoder's jump buffer, and fail is then
    // called.
    if (setjmp(encoder.jump())) {
        encoder.fail();
    }
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes non-const rows but only reads them when compressing.
        row[0] = const_cast<std::uint8_t*>(picture.row(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, row, 1);
    }
    jpeg_finish_compress(&info);
    return encoder.release();
}

} // namespace

Encoded thumbnail(std::span<const std::uint8_t> jpeg, int side, int quality) {
    return encodeRgb(averagedDown(decodeRgb(jpeg, side), side), quality);
}

Encoded thumbnail(const Bitmap& rgb, int side, int quality) {
    return encodeRgb(averagedDown(rgb, side), quality);
}

} // namespace orvane::jpeg
