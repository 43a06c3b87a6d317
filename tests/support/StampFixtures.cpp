/*
 * Generates the photos and marks the stamping tests read, using libvips for pixels and Exiv2 for
 * metadata, so each test builds its inputs in a temporary folder. Flat colour images all come from
 * one helper that fixes band count and interpretation. writeRichJpeg edits an in-memory JPEG with
 * Exiv2 and writes the result; writeHeic hands raw pixels, an encoded EXIF block and an XMP packet
 * to encodeHeic. Each writer starts the libraries it uses, so callers need no setup order, and the
 * SVG builders only return text.
 */
#include "support/StampFixtures.h"

#include "engine/codecs/Vips.h"
#include "engine/codecs/heif/Writer.h"
#include "engine/metadata/Exiv2.h"
#include "support/PhotoFixtures.h"

#include <exiv2/exiv2.hpp>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vips/vips8>

namespace orvane::test {

namespace fs = std::filesystem;
using vips::VImage;

namespace {

// Metadata is stripped so a JPEG built from this carries only what Exiv2 adds later; the buffer
// libvips allocates is copied into the string and released with g_free.
std::string jpegOf(const VImage& image, int quality = 95) {
    void* data = nullptr;
    size_t size = 0;
    image.write_to_buffer(".jpg", &data, &size,
                          VImage::option()->set("Q", quality)->set("strip", true));
    std::string bytes(static_cast<const char*>(data), size);
    g_free(data);
    return bytes;
}

// new_from_image widens the one-band black image to as many constant bands as `colour` has; three
// or more bands (RGBA included) are tagged sRGB, fewer black-and-white, so {90} gives grey and {0,
// 255, 0} green.
VImage flat(int width, int height, const std::vector<double>& colour) {
    VImage image = VImage::black(width, height, VImage::option()->set("bands", 1))
                       .new_from_image(colour)
                       .cast(VIPS_FORMAT_UCHAR);
    return image.copy(VImage::option()->set(
        "interpretation", colour.size() >= 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W));
}

Exiv2::DataBuf bufferOf(const std::string& bytes) {
    return Exiv2::DataBuf(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                          static_cast<long>(bytes.size()));
}

} // namespace

RichJpeg writeRichJpeg(const fs::path& file, int width, int height) {
    ensureVipsStarted();
    ensureExiv2Started();
    RichJpeg out;
    out.file = file;
    out.icc = adobeRgbProfile();
    out.makerNote = {'O', 'R', 'V', 'N', 0, 1, 2, 3, 0xfe, 0xed, 0xfa, 0xce, 7, 7, 7, 7};
    out.privateTag = {0xde, 0xad, 0xbe, 0xef, 1, 2, 3, 4, 5};

    const VImage grey = flat(width, height, {128, 128, 128});
    // The red block covers the stored top-left quarter: at 300 by 200 it is 150 by 100 at the
    // origin.
    const VImage red = flat(width / 2, height / 2, {255, 0, 0});
    const std::string pixels = jpegOf(grey.insert(red, 0, 0));
    // A camera's thumbnail: 160 by 120 of a detailed picture, red across its top left.
    const std::string thumbnail =
        jpegOf(photoLike(160, 120).insert(flat(80, 60, {255, 0, 0}), 0, 0), 90);

    // The metadata set below goes into this in-memory image and is read back out at the end.
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(pixels.data()),
                                           static_cast<long>(pixels.size()));
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Orvane Test";
    exif["Exif.Image.Model"] = "Bench 1";
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(6);
    exif["Exif.Image.Artist"] = "A. Photographer";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:17 08:30:00";
    exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint32_t>(width);
    exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(height);
    // The maker note and private tag are raw byte runs, so each goes in as an undefined-type
    // value, the same bytes the returned RichJpeg keeps for comparing a copy.
    Exiv2::DataValue makerNote(Exiv2::undefined);
    makerNote.read(out.makerNote.data(), static_cast<long>(out.makerNote.size()));
    exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &makerNote);
    Exiv2::DataValue privateTag(Exiv2::undefined);
    privateTag.read(out.privateTag.data(), static_cast<long>(out.privateTag.size()));
    // The private tag is addressed by number in the Image group, as it has no key name.
    exif.add(Exiv2::ExifKey(RichJpeg::privateTagNumber, "Image"), &privateTag);
    exif["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    exif["Exif.GPSInfo.GPSLatitude"] = "52/1 22/1 1234/100";
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    exif["Exif.GPSInfo.GPSLongitude"] = "4/1 53/1 0/1";
    // The thumbnail lives inside the EXIF data, so it must be set before that data is handed to
    // the image.
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.data()),
                                            static_cast<long>(thumbnail.size()));
    image->setExifData(exif);

    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.Caption"] = "Harbour at dawn";
    iptc["Iptc.Application2.Keywords"] = "boats";
    iptc["Iptc.Application2.Copyright"] = "(c) A. Photographer";
    image->setIptcData(iptc);

    Exiv2::XmpData xmp;
    xmp["Xmp.tiff.Orientation"] = "6";
    xmp["Xmp.xmp.Rating"] = "4";
    xmp["Xmp.dc.title"] = "lang=x-default Harbour";
    image->setXmpData(xmp);

    Exiv2::DataBuf profile = bufferOf(out.icc);
    image->setIccProfile(profile, true);
    // Only after this do the io's bytes hold the finished file with EXIF, IPTC, XMP and the
    // profile.
    image->writeMetadata();

    Exiv2::BasicIo& io = image->io();
    // Reopened to read from its start; its whole size becomes the file.
    io.open();
    std::string bytes(static_cast<std::size_t>(io.size()), '\0');
    io.read(reinterpret_cast<Exiv2::byte*>(bytes.data()), io.size());
    io.close();
    std::ofstream(file, std::ios::binary) << bytes;
    return out;
}

void writeFlat(const fs::path& file, int width, int height, const std::vector<double>& colour) {
    ensureVipsStarted();
    VImage image = flat(width, height, colour);
    image.write_to_file(file.c_str());
}

void writeHalfTransparent(const fs::path& file, int width, int height,
                          const std::vector<double>& right, bool sixteenBit) {
    ensureVipsStarted();
    // 16-bit samples are scaled by 257 so full scale stays full: 255 becomes 65535, and a right
    // colour {0, 128, 255} becomes {0, 32896, 65535}.
    const double scale = sixteenBit ? 257 : 1;
    // The fourth value is alpha 0, fully transparent; the right colour gets full alpha appended.
    std::vector<double> leftColour{255 * scale, 0, 0, 0};
    std::vector<double> rightColour;
    for (double v : right) {
        rightColour.push_back(v * scale);
    }
    rightColour.push_back(255 * scale);
    const VipsBandFormat format = sixteenBit ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR;
    // Casting first gives the constant image the chosen sample format, which new_from_image keeps
    // from its source.
    const VImage left = VImage::black(width, height).cast(format).new_from_image(leftColour);
    // The right half starts at width / 2 and takes the rest: 7 wide puts a 4-wide half at x 3.
    const VImage rightHalf =
        VImage::black(width - width / 2, height).cast(format).new_from_image(rightColour);
    VImage image = left.insert(rightHalf, width / 2, 0);
    image = image.copy(VImage::option()->set(
        "interpretation", sixteenBit ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB));
    image.write_to_file(file.c_str());
}

void writeCmykJpeg(const fs::path& file, int width, int height, const std::vector<double>& srgb) {
    ensureVipsStarted();
    const VImage cmyk = flat(width, height, srgb)
                            .icc_transform("cmyk", VImage::option()->set("input_profile", "srgb"));
    cmyk.write_to_file(file.c_str(), VImage::option()->set("Q", 95));
}

void writeHeic(const fs::path& file, int width, int height, const HeicCoding& coding,
               const std::string& xmp) {
    ensureVipsStarted();
    ensureExiv2Started();
    // Same split as writeHalfTransparent; the pixels are generated upright and never rotated, so
    // the EXIF orientation below does not describe them.
    const VImage image =
        flat(width, height, {200, 60, 40})
            .insert(flat(width - width / 2, height, {255, 255, 255}), width / 2, 0);
    size_t size = 0;
    // write_to_memory returns packed RGB bytes that the unique_ptr frees with g_free once
    // encodeHeic has read them.
    std::unique_ptr<std::uint8_t, decltype(&g_free)> pixels(
        static_cast<std::uint8_t*>(image.write_to_memory(&size)), &g_free);

    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Orvane Test";
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(6);
    exif["Exif.Photo.DateTimeOriginal"] = "2024:06:01 12:00:00";
    Exiv2::Blob block;
    // Encodes the entries into a fresh little-endian block with no earlier data to merge into.
    Exiv2::ExifParser::encode(block, nullptr, 0, Exiv2::littleEndian, exif);

    std::string packet = xmp;
    // An empty `xmp` means a default packet rating the photo 5; a given packet goes in as it
    // stands.
    if (packet.empty()) {
        Exiv2::XmpData rated;
        rated["Xmp.xmp.Rating"] = "5";
        Exiv2::XmpParser::encode(packet, rated);
    }

    const std::vector<std::uint8_t> bytes =
        encodeHeic({pixels.get(), width, height, static_cast<std::size_t>(width) * 3},
                   {.quality = 0.95,
                    .icc = adobeRgbProfile(),
                    .exif = {block.begin(), block.end()},
                    .xmp = packet,
                    .coding = coding});
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

std::string rectangleSvg(double width, double height, const std::string& fill) {
    // std::to_string prints six decimals, so a width of 30 is written "30.000000".
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\"><rect width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" fill=\"" + fill + "\"/></svg>";
}

std::string tracedSvg(int paths, const std::string& fill, const std::string& other) {
    constexpr int columns = 100;
    // Rows round up: 250 paths make 3 rows and an SVG 600 by 18, each path in a 6-unit cell.
    const int rows = (paths + columns - 1) / columns;
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="600" height=")" +
                      std::to_string(rows * 6) + R"(">)";
    for (int i = 0; i < paths; ++i) {
        // Each shape starts one unit into its cell: path 105 starts at "31 7".
        const std::string at =
            std::to_string((i % columns) * 6 + 1) + " " + std::to_string((i / columns) * 6 + 1);
        // Paths 3, 10, 17 and on take `other`; the four relative curves span 4 units and return to
        // the start.
        svg += R"(<path fill=")" + (i % 7 == 3 ? other : fill) + R"(" d="M)" + at +
               " c1.2 -0.8 2.8 -0.8 4 0 c0.8 1.2 0.8 2.8 0 4 c-1.2 0.8 -2.8 0.8 -4 0"
               " c-0.8 -1.2 -0.8 -2.8 0 -4z\"/>";
    }
    return svg + "</svg>";
}

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace orvane::test
