// What a JPEG copy carries of its photo's header, on generated photos: the EXIF block where it
// stood with only the copy's own values and pictures changed, and the other blocks as they were.
#include "engine/jpeg/Segments.h"
#include "engine/mark/Mark.h"
#include "engine/metadata/ExifInPlace.h"
#include "engine/metadata/Exiv2.h"
#include "engine/metadata/XmpExtended.h"
#include "engine/stamping/Stamper.h"

#include "JpegHeaderFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <glib.h>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using jpeg::Segment;
using test::TempDir;

const Placement middle{0.5, 0.5, 1, 40, MarkColor::white};

TEST(JpegCarry, TheExifBlockStaysWhereItWasWithItsMakerNotePreviewBlanked) {
    TempDir dir;
    test::writeRichJpeg(dir / "photo.jpg");
    // A maker note that keeps a small preview of the photo between bytes of its own.
    test::writeFlat(dir / "p.jpg", 24, 16, {255, 0, 0});
    const std::string small = test::fileBytes(dir / "p.jpg");
    std::vector<std::uint8_t> note{'O', 'R', 'V', 'N', 0, 1, 2, 3};
    note.insert(note.end(), small.begin(), small.end());
    note.insert(note.end(), {9, 8, 7, 6});
    {
        ensureExiv2Started();
        auto image = Exiv2::ImageFactory::open((dir / "photo.jpg").string());
        image->readMetadata();
        Exiv2::DataValue value(Exiv2::undefined);
        value.read(note.data(), static_cast<long>(note.size()));
        image->exifData().erase(image->exifData().findKey(Exiv2::ExifKey("Exif.Photo.MakerNote")));
        image->exifData().add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &value);
        image->writeMetadata();
    }
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    stamping::stamp({.photo = dir / "photo.jpg", .output = dir / "copy.jpg", .placement = middle},
                    mark);

    const auto photo = segmentsOf(dir / "photo.jpg");
    const auto copy = segmentsOf(dir / "copy.jpg");
    const Segment* before = find(photo, 1, {"Exif\0\0", 6});
    const Segment* after = find(copy, 1, {"Exif\0\0", 6});
    ASSERT_TRUE(before && after);
    ASSERT_EQ(after->payload.size(), before->payload.size()); // nothing moved
    const auto at =
        std::search(before->payload.begin(), before->payload.end(), note.begin(), note.begin() + 8);
    ASSERT_NE(at, before->payload.end());
    const std::size_t noteAt = static_cast<std::size_t>(at - before->payload.begin());
    const auto copied = after->payload.begin() + static_cast<long>(noteAt);
    EXPECT_TRUE(std::equal(note.begin(), note.begin() + 8, copied)); // its own bytes, in place
    EXPECT_TRUE(std::all_of(copied + 8, copied + 8 + static_cast<long>(small.size()),
                            [](std::uint8_t b) { return b == 0; })); // the preview, blanked
    EXPECT_TRUE(
        std::equal(note.end() - 4, note.end(), copied + 8 + static_cast<long>(small.size())));
}

TEST(JpegCarry, JfifDensityAndPhotoshopResourcesAreCarriedLessThumbnails) {
    TempDir dir;
    test::writeRichJpeg(dir / "photo.jpg");
    std::vector<Segment> header;
    // JFIF 1.02, dots per inch, 300 by 300, with a 1 by 1 thumbnail of its own.
    header.push_back(segment(0xe0, {"JFIF\0", 5}, {1, 2, 1, 1, 44, 1, 44, 1, 1, 255, 0, 0}));
    for (const Segment& s : segmentsOf(dir / "photo.jpg")) {
        if (!s.isApp(0) && !s.isApp(13)) {
            header.push_back(s);
        }
    }
    std::vector<std::uint8_t> resources = resource(0x03ed, {0, 72, 0, 0, 0, 1, 0, 1});
    const auto thumbnail = resource(0x040c, std::vector<std::uint8_t>(40, 0xaa));
    resources.insert(resources.end(), thumbnail.begin(), thumbnail.end());
    const auto caption = resource(0x0404, {0x1c, 2, 120, 0, 4, 'P', 'i', 'e', 'r'});
    resources.insert(resources.end(), caption.begin(), caption.end());
    header.push_back(segment(0xed, {"Photoshop 3.0\0", 14}, resources));
    rewriteHeader(dir / "photo.jpg", header);

    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    stamping::stamp({.photo = dir / "photo.jpg", .output = dir / "copy.jpg", .placement = middle},
                    mark);
    const auto copy = segmentsOf(dir / "copy.jpg");

    const Segment* jfif = find(copy, 0, {"JFIF\0", 5});
    ASSERT_TRUE(jfif);
    EXPECT_EQ(copy.front().marker, 0xe0); // first, as JFIF wants
    EXPECT_EQ(std::vector<std::uint8_t>(jfif->payload.begin() + 5, jfif->payload.end()),
              (std::vector<std::uint8_t>{1, 2, 1, 1, 44, 1, 44, 0, 0}));

    const Segment* photoshop = find(copy, 13, {"Photoshop 3.0\0", 14});
    ASSERT_TRUE(photoshop);
    std::vector<std::uint8_t> kept{'P', 'h', 'o', 't', 'o', 's', 'h',
                                   'o', 'p', ' ', '3', '.', '0', 0};
    const auto resolution = resource(0x03ed, {0, 72, 0, 0, 0, 1, 0, 1});
    kept.insert(kept.end(), resolution.begin(), resolution.end());
    kept.insert(kept.end(), caption.begin(), caption.end());
    EXPECT_EQ(photoshop->payload, kept);
    EXPECT_FALSE(find(copy, 2, {"MPF\0", 4}));
}

TEST(JpegCarry, APhotoshopBlockThatCannotBeWalkedIsLeftOut) {
    const Segment damaged = segment(0xed, {"Photoshop 3.0\0", 14}, {'8', 'B', 'I', 'M', 4, 4, 0});
    EXPECT_FALSE(jpeg::withoutPhotoshopThumbnails(damaged));
    std::vector<std::uint8_t> tooLong = resource(0x0404, {1, 2, 3, 4});
    tooLong[11] = 200; // claims more data than there is
    EXPECT_FALSE(jpeg::withoutPhotoshopThumbnails(segment(0xed, {"Photoshop 3.0\0", 14}, tooLong)));
}

} // namespace
} // namespace orvane

namespace orvane::exif {
namespace {

// An EXIF block as exiv2 writes it, with orientation 6, pixel sizes and a JPEG thumbnail.
std::vector<std::uint8_t> block(const std::string& thumbnail, Exiv2::ByteOrder order) {
    ensureExiv2Started();
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(6);
    exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint16_t>(300);
    exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(200);
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.data()),
                                            static_cast<long>(thumbnail.size()));
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, nullptr, 0, order, exif);
    return {blob.begin(), blob.end()};
}

Exiv2::ExifData decoded(const std::vector<std::uint8_t>& tiff) {
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, tiff.data(), static_cast<std::uint32_t>(tiff.size()));
    return exif;
}

TEST(ExifInPlace, SetsTheCopysValuesAndPutsAThumbnailInTheOldOnesPlaceOrNone) {
    test::TempDir dir;
    test::writeFlat(dir / "old.jpg", 64, 48, {255, 0, 0});
    test::writeFlat(dir / "new.jpg", 16, 12, {0, 0, 255});
    const std::string old = test::fileBytes(dir / "old.jpg");
    const std::string fresh = test::fileBytes(dir / "new.jpg");
    const std::vector<std::uint8_t> fits(fresh.begin(), fresh.end());
    const std::vector<std::uint8_t> tooLarge(old.size() + 1, 0x55);
    for (const auto order : {Exiv2::littleEndian, Exiv2::bigEndian}) {
        for (const auto* thumbnail : {&fits, &tooLarge}) {
            std::vector<std::uint8_t> tiff = block(old, order);
            const std::size_t size = tiff.size();
            ASSERT_EQ(thumbnailRoom(tiff), old.size());
            InPlaceResult result;
            ASSERT_TRUE(editInPlace(tiff, {200, 300, *thumbnail}, &result));
            EXPECT_EQ(tiff.size(), size);
            const Exiv2::ExifData exif = decoded(tiff);
            EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"))->toLong(), 1);
            EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension"))->toLong(), 200);
            EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelYDimension"))->toLong(), 300);
            const Exiv2::DataBuf now = Exiv2::ExifThumbC(exif).copy();
            // Not one byte of the old thumbnail is left anywhere.
            EXPECT_EQ(std::search(tiff.begin(), tiff.end(), old.end() - 34, old.end() - 2),
                      tiff.end());
            if (thumbnail == &fits) {
                EXPECT_TRUE(result.thumbnailWritten);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(now.pData_),
                                      static_cast<std::size_t>(now.size_)),
                          fresh);
            } else {
                EXPECT_FALSE(result.thumbnailWritten);
                EXPECT_EQ(now.size_, 0);
            }
        }
    }
}

TEST(ExifInPlace, ABlockThatCannotBeWalkedIsLeftAsItWas) {
    const std::vector<std::vector<std::uint8_t>> damaged{
        {},
        {'I', 'I', 42, 0},
        {'X', 'X', 42, 0, 8, 0, 0, 0},
        {'I', 'I', 42, 0, 200, 0, 0, 0},     // the directory lies outside
        {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 9}, // more entries than bytes
    };
    for (const auto& bytes : damaged) {
        std::vector<std::uint8_t> tiff = bytes;
        EXPECT_FALSE(editInPlace(tiff, {1, 1, {}}));
        EXPECT_EQ(tiff, bytes);
    }
}

} // namespace
} // namespace orvane::exif

namespace orvane {
namespace {

std::string validation(const std::filesystem::path& file) {
    std::string output;
    std::unique_ptr<FILE, decltype(&pclose)> pipe(
        popen(("exiftool -validate -warning -a -s -s -s '" + file.string() + "' 2>&1").c_str(),
              "r"),
        &pclose);
    std::array<char, 512> line{};
    while (pipe && fgets(line.data(), line.size(), pipe.get())) {
        output += line.data();
    }
    return output;
}

TEST(Copies, OfPhotosWithLittleOrTooMuchMetadataAreWrittenAndValid) {
    test::TempDir dir;
    test::writeFlat(dir / "plain.png", 120, 80, {40, 90, 160});
    test::writeFlat(dir / "plain.jpg", 120, 80, {40, 90, 160});
    test::writeFlat(dir / "tiff.tif", 120, 80, {40, 90, 160});
    test::writeFlat(dir / "large xmp.png", 120, 80, {40, 90, 160});
    {
        // More XMP than one JPEG segment holds.
        ensureExiv2Started();
        auto image = Exiv2::ImageFactory::open((dir / "large xmp.png").string());
        image->readMetadata();
        std::string words;
        for (int i = 0; i < 7000; ++i) {
            words += "long words ";
        }
        image->xmpData()["Xmp.dc.description"] = "lang=x-default " + words;
        image->writeMetadata();
    }
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    for (const char* name : {"plain.png", "plain.jpg", "tiff.tif", "large xmp.png"}) {
        SCOPED_TRACE(name);
        const fs::path copy = dir / (std::string(name) + ".jpg");
        stamping::stamp({.photo = dir / name, .output = copy, .placement = middle}, mark);
        EXPECT_EQ(validation(copy), "OK\n");
    }
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST(JpegCarry, XmpThumbnailsOfTheUnmarkedPhotoAreLeftOut) {
    test::TempDir dir;
    test::writeFlat(dir / "photo.jpg", 120, 80, {40, 90, 160});
    {
        ensureExiv2Started();
        auto image = Exiv2::ImageFactory::open((dir / "photo.jpg").string());
        image->readMetadata();
        image->setXmpPacket(
            R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF )"
            R"(xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description )"
            R"(rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" )"
            R"(xmlns:xmpGImg="http://ns.adobe.com/xap/1.0/g/img/" xmp:Rating="3">)"
            R"(<xmp:Thumbnails><rdf:Alt><rdf:li rdf:parseType="Resource">)"
            R"(<xmpGImg:format>JPEG</xmpGImg:format><xmpGImg:image>/9j/4AAQSkZJRg)"
            R"(</xmpGImg:image></rdf:li></rdf:Alt></xmp:Thumbnails></rdf:Description>)"
            R"(</rdf:RDF></x:xmpmeta>)");
        image->writeXmpFromPacket(true);
        image->writeMetadata();
    }
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    stamping::stamp({.photo = dir / "photo.jpg", .output = dir / "copy.jpg", .placement = middle},
                    mark);
    auto photo = Exiv2::ImageFactory::open((dir / "photo.jpg").string());
    photo->readMetadata();
    ASSERT_NE(photo->xmpPacket().find("xmpGImg:image"), std::string::npos);
    auto copy = Exiv2::ImageFactory::open((dir / "copy.jpg").string());
    copy->readMetadata();
    EXPECT_EQ(copy->xmpData()["Xmp.xmp.Rating"].toString(), "3");
    EXPECT_EQ(copy->xmpPacket().find("xmpGImg:image"), std::string::npos);
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// A photo's XMP packet replaced by `packet` as it stands, valid or not.
void setXmpPacket(const fs::path& file, const std::string& packet) {
    if (file.extension() == ".jpg") {
        std::vector<Segment> header;
        for (const Segment& s : segmentsOf(file)) {
            if (!s.startsWith({"http://ns.adobe.com/xap/1.0/\0", 29})) {
                header.push_back(s);
            }
        }
        header.push_back(
            segment(0xe1, {"http://ns.adobe.com/xap/1.0/\0", 29}, {packet.begin(), packet.end()}));
        rewriteHeader(file, header);
        return;
    }
    ensureExiv2Started();
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    image->setXmpPacket(packet);
    image->writeXmpFromPacket(true);
    image->writeMetadata();
}

// The copy's XMP says upright wherever the photo's said otherwise, in words or in numbers.
void expectUprightText(const fs::path& copy) {
    std::string packet;
    std::unique_ptr<FILE, decltype(&pclose)> pipe(
        popen(("exiftool -b -XMP '" + copy.string() + "'").c_str(), "r"), &pclose);
    std::array<char, 4096> chunk{};
    while (std::size_t n = pipe ? fread(chunk.data(), 1, chunk.size(), pipe.get()) : 0) {
        packet.append(chunk.data(), n);
    }
    EXPECT_EQ(packet.find("Top-left"), std::string::npos) << copy;
    EXPECT_EQ(packet.find("Orientation>6"), std::string::npos) << copy;
    EXPECT_TRUE(packet.find("Orientation>1</") != std::string::npos ||
                packet.find("Orientation=\"1\"") != std::string::npos)
        << copy << "\n"
        << packet;
}

TEST(Copies, OfPhotosWhoseXmpCannotBeReadAreStillWritten) {
    const std::string wordOrientation =
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF )"
        R"(xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description )"
        R"(rdf:about="" xmlns:exif="http://ns.adobe.com/exif/1.0/" )"
        R"(xmlns:tiff="http://ns.adobe.com/tiff/1.0/"><exif:Orientation>Top-left)"
        R"(</exif:Orientation><tiff:Orientation>Top-left</tiff:Orientation>)"
        R"(</rdf:Description></rdf:RDF></x:xmpmeta>)";
    const std::string broken =
        "<x:xmpmeta><rdf:RDF><tiff:Orientation>6</tiff:Orientation><unclosed";
    test::TempDir dir;
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    for (const char* name : {"a.jpg", "b.png", "c.tif"}) {
        for (const std::string* packet : {&wordOrientation, &broken}) {
            SCOPED_TRACE(std::string(name) + (packet == &broken ? ", broken" : ", word"));
            test::writeFlat(dir / name, 120, 80, {40, 90, 160});
            try {
                setXmpPacket(dir / name, *packet);
            } catch (const Exiv2::AnyError&) {
                continue; // exiv2 will not write this packet into this format
            }
            const fs::path copy = dir / (std::string(name) + ".copy.jpg");
            EXPECT_NO_THROW(
                stamping::stamp({.photo = dir / name, .output = copy, .placement = middle}, mark));
            EXPECT_TRUE(fs::is_regular_file(copy));
            expectUprightText(copy);
        }
    }
    // A HEIC copy carries the packet too, upright.
    for (const std::string* packet : {&wordOrientation, &broken}) {
        test::writeHeic(dir / "d.heic", 64, 48, {}, *packet);
        EXPECT_NO_THROW(stamping::stamp(
            {.photo = dir / "d.heic", .output = dir / "d.copy.heic", .placement = middle}, mark));
        expectUprightText(dir / "d.copy.heic");
    }
}

} // namespace
} // namespace orvane
