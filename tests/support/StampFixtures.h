#pragma once

#include "engine/codecs/heif/Writer.h"

#include "support/PhotoFixtures.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Photos and marks generated for the stamping tests, so that no binary fixture is committed.
namespace orvane::test {

// What writeRichJpeg put into the file, to compare the copy against.
struct RichJpeg {
    std::filesystem::path file;
    std::string icc;
    std::vector<std::uint8_t> makerNote;
    std::vector<std::uint8_t> privateTag; // an EXIF tag no library knows
    static constexpr std::uint16_t privateTagNumber = 0xfe42;
};

// A JPEG stored `width` by `height` with orientation 6 (shown turned a quarter clockwise): its
// stored top-left quarter red, the rest mid grey. It carries EXIF (camera, date, a maker note,
// a private tag, pixel dimensions), GPS, IPTC, XMP with tiff:Orientation 6, the Adobe RGB
// profile (adobeRgbProfile) and a pure red 40 by 30 EXIF thumbnail standing for the unstamped
// photo.
RichJpeg writeRichJpeg(const std::filesystem::path& file, int width = 300, int height = 200);

// One flat colour, `bands` 1 (grey), 3 (RGB) or 4 (RGBA), 8 bits, written by extension
// (.png, .tif, .jpg).
void writeFlat(const std::filesystem::path& file, int width, int height,
               const std::vector<double>& colour);

// An RGBA image whose left half is fully transparent red and right half is opaque `right`;
// 8 or 16 bits per sample; .png or .tif.
void writeHalfTransparent(const std::filesystem::path& file, int width, int height,
                          const std::vector<double>& right, bool sixteenBit);

// A CMYK JPEG with an embedded CMYK profile, converted from a flat sRGB colour.
void writeCmykJpeg(const std::filesystem::path& file, int width, int height,
                   const std::vector<double>& srgb);

// A HEIC, `width` by `height`, left half (200, 60, 40) and right half white, whose EXIF says
// orientation 6 but whose pixels are already upright (no rotation in the container), with
// XMP (`xmp` when given, as it stands) and the Adobe RGB profile, its colours coded as `coding`
// says.
void writeHeic(const std::filesystem::path& file, int width, int height,
               const HeicCoding& coding = {}, const std::string& xmp = {});

// An SVG mark: a `width` by `height` rectangle filled with `fill` ("white" is recolourable).
std::string rectangleSvg(double width, double height, const std::string& fill = "white");

// An SVG mark as logos traced from pictures come: `paths` small closed shapes of four curves each,
// on a grid 100 wide, filled with `fill` and every seventh with `other`.
std::string tracedSvg(int paths, const std::string& fill = "white",
                      const std::string& other = "white");

// Every byte of a file.
std::string fileBytes(const std::filesystem::path& file);

} // namespace orvane::test
