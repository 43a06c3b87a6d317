#include "engine/jpeg/Thumbnail.h"

#include "engine/jpeg/Lib.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane::jpeg {

namespace {

struct SmallPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// `jpeg` decoded at the smallest scale that still covers `side` on its longer side.
SmallPicture decodeScaled(std::span<const std::uint8_t> jpeg, int side) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    SmallPicture picture;
    JSAMPROW row[1];
    useErrors(errors);
    info.err = &errors.manager;
    const DecompressGuard guard{&info};
    if (setjmp(errors.jump)) {
        throw Failure(errors.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    const unsigned longer = std::max(info.image_width, info.image_height);
    info.scale_num = 1;
    info.scale_denom = 1;
    for (unsigned denom : {8u, 4u, 2u}) {
        if (longer / denom >= static_cast<unsigned>(side)) {
            info.scale_denom = denom;
            break;
        }
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    while (info.output_scanline < info.output_height) {
        row[0] =
            picture.rgb.data() + static_cast<std::size_t>(info.output_scanline) * picture.width * 3;
        jpeg_read_scanlines(&info, row, 1);
    }
    jpeg_finish_decompress(&info);
    return picture;
}

// Each pixel of the result is the average of the source pixels it covers.
SmallPicture averagedDown(const SmallPicture& from, int side) {
    const double scale =
        std::min(1.0, static_cast<double>(side) / std::max(from.width, from.height));
    SmallPicture to;
    to.width = std::max(1, static_cast<int>(std::lround(from.width * scale)));
    to.height = std::max(1, static_cast<int>(std::lround(from.height * scale)));
    to.rgb.resize(static_cast<std::size_t>(to.width) * to.height * 3);
    for (int y = 0; y < to.height; ++y) {
        const int y0 = y * from.height / to.height;
        const int y1 = std::max(y0 + 1, (y + 1) * from.height / to.height);
        for (int x = 0; x < to.width; ++x) {
            const int x0 = x * from.width / to.width;
            const int x1 = std::max(x0 + 1, (x + 1) * from.width / to.width);
            long sum[3] = {0, 0, 0};
            for (int j = y0; j < y1; ++j) {
                const std::uint8_t* p =
                    from.rgb.data() + (static_cast<std::size_t>(j) * from.width + x0) * 3;
                for (int i = x0; i < x1; ++i, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            const long count = static_cast<long>(y1 - y0) * (x1 - x0);
            std::uint8_t* q = to.rgb.data() + (static_cast<std::size_t>(y) * to.width + x) * 3;
            for (int c = 0; c < 3; ++c) {
                q[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
            }
        }
    }
    return to;
}

Encoded encodeRgb(const SmallPicture& picture, int quality) {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    JSAMPROW row[1];
    useErrors(errors);
    info.err = &errors.manager;
    CompressGuard guard(&info, &buffer);
    if (setjmp(errors.jump)) {
        throw Failure(errors.message);
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        row[0] = const_cast<std::uint8_t*>(picture.rgb.data()) +
                 static_cast<std::size_t>(info.next_scanline) * picture.width * 3;
        jpeg_write_scanlines(&info, row, 1);
    }
    jpeg_finish_compress(&info);
    Encoded encoded;
    encoded.size = size;
    encoded.data.reset(guard.release());
    return encoded;
}

} // namespace

Encoded thumbnail(std::span<const std::uint8_t> jpeg, int side, int quality) {
    return encodeRgb(averagedDown(decodeScaled(jpeg, side), side), quality);
}

Encoded thumbnail(const Bitmap& rgb, int side, int quality) {
    SmallPicture picture{rgb.width, rgb.height, {}};
    picture.rgb.resize(static_cast<std::size_t>(rgb.width) * rgb.height * 3);
    for (int y = 0; y < rgb.height; ++y) {
        std::copy_n(rgb.row(y), static_cast<std::size_t>(rgb.width) * 3,
                    picture.rgb.begin() + static_cast<std::ptrdiff_t>(y) * rgb.width * 3);
    }
    return encodeRgb(averagedDown(picture, side), quality);
}

} // namespace orvane::jpeg
