#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Reading a stamped copy back: its pixels as stored, where it differs from the photo, and its
// EXIF fields.
namespace orvane::test::e2e {

namespace fs = std::filesystem;
using Colour = std::array<int, 3>;

// 8-bit RGB pixels of an image file as stored, without turning it.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    static Pixels read(const fs::path& file);

    Colour at(int x, int y) const {
        const std::size_t i = (std::size_t(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }

    // Mean colour of a rectangle, rounded.
    Colour mean(int x, int y, int w, int h) const {
        std::array<double, 3> sum{};
        for (int row = y; row < y + h; ++row) {
            for (int column = x; column < x + w; ++column) {
                const Colour c = at(column, row);
                for (int band = 0; band < 3; ++band) {
                    sum[band] += c[band];
                }
            }
        }
        Colour m{};
        for (int band = 0; band < 3; ++band) {
            m[band] = int(std::lround(sum[band] / (w * h)));
        }
        return m;
    }
};

// The largest difference of one band.
int distance(const Colour& a, const Colour& b);

// "(r, g, b)", for messages.
std::string text(const Colour& c);

struct Box {
    int left = 0;
    int top = 0;
    int right = 0; // exclusive
    int bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

// The bounding box of the pixels that differ clearly from the photo around them: `background`,
// or `block` colour inside `blockArea`; a band around the block's edge is left out, where
// compression smears the two colours.
Box differingPixels(const Pixels& pixels, const Colour& background, std::optional<Box> blockArea,
                    const Colour& block);

// A field's text; nothing when the field is absent.
std::optional<std::string> exifText(const Exiv2::ExifData& exif, const char* key);

Exiv2::ExifData exifOf(const fs::path& file);

} // namespace orvane::test::e2e
