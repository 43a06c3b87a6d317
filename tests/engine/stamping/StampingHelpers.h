/*
 * Helpers for the stamping tests. Images are opened with libvips and metadata with Exiv2, and each
 * library is started before use. Marks are made from SVG text written into a temporary folder, and
 * placements are built from plain numbers. Pixels are read back as RGB and compared within a
 * tolerance.
 */
#pragma once

#include "engine/Placement.h"
#include "engine/codecs/Vips.h"
#include "engine/mark/Mark.h"
#include "engine/metadata/Exiv2.h"

#include "support/TempDir.h"

#include <cstdint>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <vips/vips8>

// What the stamping tests share: reading a copy back (pixels and metadata), and making marks and
// placements briefly.
namespace orvane::test {

// Random access lets getpoint read pixels in any order, so a test can sample points scattered over
// the image.
inline vips::VImage load(const std::filesystem::path& file) {
    ensureVipsStarted();
    return vips::VImage::new_from_file(file.c_str(),
                                       vips::VImage::option()->set("access", VIPS_ACCESS_RANDOM));
}

// Writes an SVG mark and loads it.
inline std::unique_ptr<Mark> markFile(const TempDir& dir, const std::string& svg,
                                      const std::string& name = "mark.svg") {
    // The mark is built from the path that dir.write returns, so the file must stay in place while
    // the mark is loaded; a second mark in the same folder needs its own name.
    return std::make_unique<Mark>(dir.write(name, svg));
}

inline Placement placed(double x, double y, double size, double opacity, MarkColor color) {
    return Placement{x, y, opacity, size, color};
}

// Opens the file and reads its metadata at once, so exifData is filled as soon as this returns.
inline std::unique_ptr<Exiv2::Image> metadataOf(const std::filesystem::path& file) {
    ensureExiv2Started();
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    // Ownership moves out of the pointer that open returns and into a std::unique_ptr.
    return std::unique_ptr<Exiv2::Image>(image.release());
}

inline std::string exifText(const Exiv2::Image& image, const char* key) {
    const auto it = image.exifData().findKey(Exiv2::ExifKey(key));
    // An absent key gives the text "(missing)", so a failed comparison shows that the tag was
    // absent rather than an empty value.
    return it == image.exifData().end() ? std::string("(missing)") : it->toString();
}

inline std::vector<std::uint8_t> exifBytes(const Exiv2::Image& image, const Exiv2::ExifKey& key) {
    const auto it = image.exifData().findKey(key);
    if (it == image.exifData().end()) {
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(it->size()));
    // Values wider than a byte are written least significant byte first. An absent key gives an
    // empty vector, not an error.
    it->copy(bytes.data(), Exiv2::littleEndian);
    return bytes;
}

struct Rgb {
    double r, g, b;
};

inline Rgb pixelAt(const vips::VImage& image, int x, int y) {
    const std::vector<double> p = image.getpoint(x, y);
    // One- and two-band images (grey, with or without alpha) repeat band 0 into r, g and b. Any
    // bands past the third are ignored.
    return p.size() >= 3 ? Rgb{p[0], p[1], p[2]} : Rgb{p[0], p[0], p[0]};
}

inline void expectNear(Rgb actual, Rgb expected, double tolerance, const std::string& where) {
    // Each channel is checked on its own, and where is printed with every channel that fails.
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
}

} // namespace orvane::test
