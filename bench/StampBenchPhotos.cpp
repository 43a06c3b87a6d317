/*
 * Generates the stamping benchmark's source photos on disk from synthetic fixture pixels: a camera
 * JPEG with full metadata, a HEIC, an upright JPEG, a 16-bit TIFF, an RGBA PNG and a 96 MP JPEG.
 * JPEG, TIFF and PNG files go through writePhoto. The HEIC is encoded in memory by encodeHeic from
 * packed RGB bytes and an EXIF block built with Exiv2, then written out. writeBenchJpeg writes its
 * JPEG first and then reopens the file with Exiv2 to replace its EXIF, IPTC and XMP, so those two
 * steps must stay in that order. The functions share no state, and each writes one file at the
 * path it is given.
 */
#include "StampBenchPhotos.h"

#include "engine/codecs/heif/Writer.h"
#include "engine/metadata/Exiv2.h"
#include "support/PhotoFixtures.h"

#include <exiv2/exiv2.hpp>
#include <fstream>
#include <string>
#include <vector>
#include <vips/vips8>

namespace orvane::bench {

namespace fs = std::filesystem;
using vips::VImage;

namespace {

// Copies an image's pixels out as one packed buffer: write_to_memory returns a glib allocation of
// size bytes, which is copied into the vector and then freed, so the caller holds only the vector.
std::vector<unsigned char> rgbBytes(const VImage& image) {
    size_t size = 0;
    void* data = image.write_to_memory(&size);
    std::vector<unsigned char> bytes(static_cast<unsigned char*>(data),
                                     static_cast<unsigned char*>(data) + size);
    g_free(data);
    return bytes;
}

} // namespace

// The reading benchmark's camera JPEG (same pixels and layout) with everything a camera and a
// photo library add: EXIF with GPS and a maker note, a thumbnail, IPTC and XMP.
void writeBenchJpeg(const fs::path& file) {
    // Same dimensions and third argument as writeUprightJpeg, so both files carry the same
    // picture; only orientation, profile, chroma and metadata differ.
    const VImage pixels = orvane::test::photoLike(jpegWidth, jpegHeight, 7);
    orvane::test::writePhoto(pixels, file,
                             {.orientation = 6,
                              .iccProfile = orvane::test::adobeRgbProfile(),
                              .exif = {},
                              .quality = 95,
                              .chroma = orvane::test::ChromaSubsampling::horizontal});
    void* thumbData = nullptr;
    size_t thumbSize = 0;
    // Fits the thumbnail within 160 by 120 and keeps the aspect ratio, so the 6000 by 4000 frame
    // gives about 160 by 107; strip keeps metadata out of the thumbnail, which then goes inside
    // the main image's EXIF.
    pixels.thumbnail_image(160, VImage::option()->set("height", 120))
        .write_to_buffer(".jpg", &thumbData, &thumbSize,
                         VImage::option()->set("Q", 80)->set("strip", true));
    // Copied before g_free releases the encoder's buffer.
    const std::string thumbnail(static_cast<const char*>(thumbData), thumbSize);
    g_free(thumbData);

    orvane::ensureExiv2Started();
    auto image = Exiv2::ImageFactory::open(file.string());
    // Reading first loads what writePhoto stored, so writeMetadata rewrites the file from that;
    // the EXIF, IPTC and XMP sets below replace those three blocks whole rather than merging with
    // them.
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Orvane";
    exif["Exif.Image.Model"] = "Bench Camera";
    // Orientation 6 repeats the value given to writePhoto, and the XMP below says the same, so
    // every reader sees one rotation.
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(6);
    exif["Exif.Image.XResolution"] = Exiv2::URational(300, 1);
    exif["Exif.Image.YResolution"] = Exiv2::URational(300, 1);
    exif["Exif.Image.ResolutionUnit"] = static_cast<std::uint16_t>(2);
    exif["Exif.Image.Software"] = "Bench 1.0";
    exif["Exif.Image.DateTime"] = "2024:05:17 10:22:31";
    exif["Exif.Image.Artist"] = "A. Photographer";
    exif["Exif.Image.Copyright"] = "(c) A. Photographer";
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
    exif["Exif.Photo.ISOSpeedRatings"] = static_cast<std::uint16_t>(200);
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:17 10:22:31";
    exif["Exif.Photo.DateTimeDigitized"] = "2024:05:17 10:22:31";
    exif["Exif.Photo.FocalLength"] = Exiv2::URational(35, 1);
    // 65535 is EXIF's uncalibrated colour space, which fits the Adobe RGB profile embedded instead
    // of sRGB.
    exif["Exif.Photo.ColorSpace"] = static_cast<std::uint16_t>(65535);
    exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint32_t>(jpegWidth);
    exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(jpegHeight);
    exif["Exif.Photo.LensModel"] = "Bench 35mm F1.8";
    // A 6000-byte maker note filled with a repeating pattern (i times 7, wrapping at 256) gives
    // the EXIF block the bulk a real camera's note adds.
    std::vector<Exiv2::byte> note(6000);
    for (std::size_t i = 0; i < note.size(); ++i) {
        note[i] = static_cast<Exiv2::byte>(i * 7);
    }
    Exiv2::DataValue makerNote(Exiv2::undefined);
    makerNote.read(note.data(), static_cast<long>(note.size()));
    // Added through a DataValue so that the tag gets the undefined type, because the assignments
    // above pick a type from the value they are given.
    exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &makerNote);
    exif["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    // Each position is three rationals: degrees, minutes and seconds, here with hundredths of a
    // second.
    exif["Exif.GPSInfo.GPSLatitude"] = "52/1 22/1 1234/100";
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    exif["Exif.GPSInfo.GPSLongitude"] = "4/1 53/1 0/1";
    exif["Exif.GPSInfo.GPSAltitude"] = Exiv2::URational(12, 1);
    // Stores the thumbnail in the EXIF data's thumbnail directory, together with the tags that
    // point at it.
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.data()),
                                            static_cast<long>(thumbnail.size()));
    image->setExifData(exif);
    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.Caption"] = "Harbour at dawn";
    iptc["Iptc.Application2.Keywords"] = "boats";
    iptc["Iptc.Application2.Byline"] = "A. Photographer";
    iptc["Iptc.Application2.City"] = "Amsterdam";
    image->setIptcData(iptc);
    Exiv2::XmpData xmp;
    xmp["Xmp.tiff.Orientation"] = "6";
    xmp["Xmp.xmp.Rating"] = "4";
    xmp["Xmp.dc.title"] = "lang=x-default Harbour";
    xmp["Xmp.dc.creator"] = "A. Photographer";
    image->setXmpData(xmp);
    image->writeMetadata();
}

void writeBenchHeic(const fs::path& file) {
    // The buffer has to be packed 8-bit RGB with no padding between rows, because the stride of
    // heicWidth times 3 below relies on that.
    const std::vector<unsigned char> rgb =
        rgbBytes(orvane::test::photoLike(heicWidth, heicHeight, 11));
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Orvane";
    exif["Exif.Image.Model"] = "Bench Phone";
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(1);
    exif["Exif.Photo.DateTimeOriginal"] = "2024:06:01 12:00:00";
    Exiv2::Blob block;
    // Builds a standalone little-endian EXIF block from nothing: no existing data is passed in, so
    // the block holds only the four tags above.
    Exiv2::ExifParser::encode(block, nullptr, 0, Exiv2::littleEndian, exif);
    const auto bytes = orvane::encodeHeic(
        {rgb.data(), heicWidth, heicHeight, static_cast<std::size_t>(heicWidth) * 3},
        {.quality = 0.95,
         .icc = {},
         .exif = {block.begin(), block.end()},
         .xmp = {},
         .coding = {}});
    // Opened in binary mode so the encoded bytes land unchanged; the temporary stream closes at
    // the end of the statement.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// The same picture stored upright with 4:2:0 chroma, as most cameras write it.
void writeUprightJpeg(const fs::path& file) {
    orvane::test::writePhoto(orvane::test::photoLike(jpegWidth, jpegHeight, 7), file,
                             {.orientation = 1,
                              .iccProfile = {},
                              .exif = {{"Exif.Image.Make", "Orvane"}},
                              .quality = 95,
                              .chroma = orvane::test::ChromaSubsampling::both});
}

// The other 24 MP sources whose peak memory matters: 16-bit RGB TIFF and RGBA PNG, both upright.
void writeDeepTiff(const fs::path& file) {
    // Scaling by 257 maps the 8-bit range onto the full 16-bit range (255 times 257 is 65535)
    // before the cast, and the copy labels the result as 16-bit RGB so the TIFF writer treats it
    // that way.
    const VImage pixels =
        (orvane::test::photoLike(jpegWidth, jpegHeight, 5) * 257)
            .cast(VIPS_FORMAT_USHORT)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    orvane::test::writePhoto(pixels, file, {.format = orvane::test::PhotoFormat::tiff});
}

void writeAlphaPng(const fs::path& file) {
    const VImage pixels = orvane::test::photoLike(jpegWidth, jpegHeight, 6);
    // A fourth band held at 230 serves as alpha, so every pixel is slightly transparent and the
    // PNG is RGBA.
    orvane::test::writePhoto(pixels.bandjoin_const({230}), file,
                             {.format = orvane::test::PhotoFormat::png});
}

// 96 MP, upright 4:2:0, as a high-resolution camera writes it.
void writeLargeJpeg(const fs::path& file) {
    // Doubling the width and height gives four times the 24 MP area.
    orvane::test::writePhoto(orvane::test::photoLike(jpegWidth * 2, jpegHeight * 2, 8), file,
                             {.orientation = 1,
                              .iccProfile = {},
                              .exif = {{"Exif.Image.Make", "Orvane"}},
                              .quality = 95,
                              .chroma = orvane::test::ChromaSubsampling::both});
}

} // namespace orvane::bench
