#pragma once

#include <vips/vips8>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Photo files made on the fly for tests and benchmarks: any size, pixel layout, orientation tag,
// colour profile and EXIF fields, in JPEG, PNG, TIFF or HEIC. Each function starts libvips.
namespace orvane::test {

enum class PhotoFormat { jpeg, png, tiff, heic };

enum class ChromaSubsampling { none, horizontal, both }; // 4:4:4, 4:2:2, 4:2:0 (JPEG only)

struct PhotoOptions {
    PhotoFormat format = PhotoFormat::jpeg;
    // The orientation tag to write; 0 writes none. Out-of-range values (9...) are written as is.
    // HEIC stores it as rotation and mirror boxes plus the EXIF tag, as cameras do.
    int orientation = 0;
    // Profile bytes to embed; empty keeps the profile the pixels carry, if any.
    std::string iccProfile = {};
    // EXIF fields by exiv2 key, e.g. {"Exif.Image.Make", "Canon"}; values as exiv2 parses text.
    std::vector<std::pair<std::string, std::string>> exif = {};
    int quality = 92; // JPEG and HEIC
    ChromaSubsampling chroma = ChromaSubsampling::none;
};

// Writes `pixels` to `path`. The pixel layout is the image's own: 1 band grey, 3 bands RGB,
// 4 bands RGBA or CMYK, 8 or 16 bits, as the format can hold it (HEIC: 8-bit RGB or RGBA).
// Throws on failure, so a broken fixture fails its test loudly.
void writePhoto(const vips::VImage& pixels, const std::filesystem::path& path,
                const PhotoOptions& options = {});

// An 8-bit sRGB image of one colour; 3 or 4 values (RGB or RGBA).
vips::VImage solid(int width, int height, const std::vector<double>& values);

// Mid-grey picture with a square block of a distinct colour in each corner: top-left, top-right,
// bottom-left, bottom-right in that order. Asymmetric under every turn and mirror.
inline constexpr std::array<std::array<int, 3>, 4> cornerColours = {{
    {220, 30, 30},  // red
    {30, 200, 40},  // green
    {30, 60, 220},  // blue
    {240, 220, 40}, // yellow
}};
vips::VImage cornerBlocks(int width, int height, int block);

// A photograph-like 8-bit sRGB picture: smooth gradients, edges and fine texture, mild noise.
// The same seed gives the same picture.
vips::VImage photoLike(int width, int height, unsigned seed = 1);

// An RGB profile with the Adobe RGB (1998) primaries, D65 white and gamma 563/256.
std::string adobeRgbProfile();

} // namespace orvane::test
