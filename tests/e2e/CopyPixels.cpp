/*
 * Reads a stamped copy back with libvips as 8-bit RGB, exactly as stored. Colours are compared by
 * their largest single-band difference. differingPixels then bounds the pixels that stray from the
 * expected background or block colour. Exiv2 supplies the copy's EXIF fields as text.
 */
#include "CopyPixels.h"

#include "engine/metadata/Exiv2.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vips/vips8>

namespace orvane::test::e2e {

Pixels Pixels::read(const fs::path& file) {
    // autorotate off keeps the stored orientation, so the caller can check the copy was turned
    // upright itself.
    vips::VImage image =
        vips::VImage::new_from_file(file.c_str(), vips::VImage::option()->set("autorotate", false));
    // Any other interpretation, such as greyscale, is converted so three colour bands exist.
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB) {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    }
    // Keeps the first three bands, dropping any alpha, and casts to one byte per band for
    // Pixels::at.
    image = image.extract_band(0, vips::VImage::option()->set("n", 3)).cast(VIPS_FORMAT_UCHAR);
    Pixels pixels{image.width(), image.height(), {}};
    std::size_t size = 0;
    // vips allocates this buffer; it is copied into `rgb` and then released with g_free.
    auto* memory = static_cast<std::uint8_t*>(image.write_to_memory(&size));
    pixels.rgb.assign(memory, memory + size);
    g_free(memory);
    return pixels;
}

int distance(const Colour& a, const Colour& b) {
    int most = 0;
    for (int band = 0; band < 3; ++band) {
        // Largest band gap: (200, 120, 80) against (190, 125, 100) gives 20.
        most = std::max(most, std::abs(a[band] - b[band]));
    }
    return most;
}

std::string text(const Colour& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
           ")";
}

Box differingPixels(const Pixels& pixels, const Colour& background, std::optional<Box> blockArea,
                    const Colour& block) {
    // A pixel counts as different only when some band is off by more than 30. Three pixels either
    // side of the block's border are ignored.
    constexpr int threshold = 30;
    constexpr int edgeBand = 3;
    // Starts inverted, left at the width and right at 0, so the result stays empty() when nothing
    // differs.
    Box found{pixels.width, pixels.height, 0, 0};
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            Colour expected = background;
            if (blockArea) {
                const Box& b = *blockArea;
                // True within the band straddling the border. For a block starting at x = 560,
                // columns 557 to 562 are skipped.
                const bool nearEdge = x >= b.left - edgeBand && x < b.right + edgeBand &&
                                      y >= b.top - edgeBand && y < b.bottom + edgeBand &&
                                      !(x >= b.left + edgeBand && x < b.right - edgeBand &&
                                        y >= b.top + edgeBand && y < b.bottom - edgeBand);
                if (nearEdge) {
                    continue;
                }
                if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) {
                    expected = block;
                }
            }
            if (distance(pixels.at(x, y), expected) > threshold) {
                found.left = std::min(found.left, x);
                found.top = std::min(found.top, y);
                // right and bottom are exclusive, hence the +1.
                found.right = std::max(found.right, x + 1);
                found.bottom = std::max(found.bottom, y + 1);
            }
        }
    }
    return found;
}

std::optional<std::string> exifText(const Exiv2::ExifData& exif, const char* key) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    // findKey returns end() when the key is absent.
    if (found == exif.end()) {
        return std::nullopt;
    }
    return found->toString();
}

Exiv2::ExifData exifOf(const fs::path& file) {
    // Called before any Exiv2 use in this process.
    orvane::ensureExiv2Started();
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    return image->exifData();
}

} // namespace orvane::test::e2e
