// What a JPEG copy carries of its photo's header, on generated photos: the EXIF block where it
// stood with only the copy's own values and pictures changed, and the other blocks as they were.
#include "engine/jpeg/Segments.h"
#include "engine/mark/Mark.h"
#include "engine/metadata/ExifInPlace.h"
#include "engine/metadata/Exiv2.h"
#include "engine/stamping/Stamper.h"

#include "JpegHeaderFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <algorithm>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using jpeg::Segment;
using test::TempDir;

// The rich photo supplies an EXIF block whose maker note is replaced through exiv2 and written
// back before the copy is stamped.
TEST(JpegCarry, TheExifBlockStaysWhereItWasWithItsMakerNotePreviewBlanked) {
    TempDir dir;
    test::writeRichJpeg(dir / "photo.jpg");
    // A maker note that keeps a small preview of the photo between bytes of its own.
    test::writeFlat(dir / "p.jpg", 24, 16, {255, 0, 0});
    const std::string small = test::fileBytes(dir / "p.jpg");
    // The note is 8 bytes of its own, then the whole small JPEG, then 4 more bytes, so a JPEG
    // preview sits strictly inside it.
    std::vector<std::uint8_t> note{'O', 'R', 'V', 'N', 0, 1, 2, 3};
    note.insert(note.end(), small.begin(), small.end());
    note.insert(note.end(), {9, 8, 7, 6});
    {
        ensureExiv2Started();
        auto image = Exiv2::ImageFactory::open((dir / "photo.jpg").string());
        image->readMetadata();
        Exiv2::DataValue value(Exiv2::undefined);
        value.read(note.data(), static_cast<long>(note.size()));
        // The existing maker note is erased first so that the added value is the only one written.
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
    // Equal sizes show the block was edited in place rather than rebuilt, so offsets found in the
    // photo's block also hold in the copy's.
    ASSERT_EQ(after->payload.size(), before->payload.size()); // nothing moved
    const auto at =
        std::search(before->payload.begin(), before->payload.end(), note.begin(), note.begin() + 8);
    ASSERT_NE(at, before->payload.end());
    const std::size_t noteAt = static_cast<std::size_t>(at - before->payload.begin());
    // The copy is read at the offset found in the photo, which holds only because the sizes
    // matched above.
    const auto copied = after->payload.begin() + static_cast<long>(noteAt);
    EXPECT_TRUE(std::equal(note.begin(), note.begin() + 8, copied)); // its own bytes, in place
    EXPECT_TRUE(std::all_of(copied + 8, copied + 8 + static_cast<long>(small.size()),
                            [](std::uint8_t b) { return b == 0; })); // the preview, blanked
    // The 4 closing bytes must follow the blanked preview directly, so the note kept its length.
    EXPECT_TRUE(
        std::equal(note.end() - 4, note.end(), copied + 8 + static_cast<long>(small.size())));
}

TEST(JpegCarry, JfifDensityAndPhotoshopResourcesAreCarriedLessThumbnails) {
    TempDir dir;
    test::writeRichJpeg(dir / "photo.jpg");
    std::vector<Segment> header;
    // JFIF 1.02, dots per inch, 300 by 300, with a 1 by 1 thumbnail of its own.
    header.push_back(segment(0xe0, {"JFIF\0", 5}, {1, 2, 1, 1, 44, 1, 44, 1, 1, 255, 0, 0}));
    // The photo's other blocks are kept, but its own APP0 and APP13 are dropped so the added JFIF
    // and Photoshop blocks are the only ones.
    for (const Segment& s : segmentsOf(dir / "photo.jpg")) {
        if (!s.isApp(0) && !s.isApp(13)) {
            header.push_back(s);
        }
    }
    std::vector<std::uint8_t> resources = resource(0x03ed, {0, 72, 0, 0, 0, 1, 0, 1});
    // A 40-byte thumbnail resource sits between the two resources that must survive.
    const auto thumbnail = resource(0x040c, std::vector<std::uint8_t>(40, 0xaa));
    resources.insert(resources.end(), thumbnail.begin(), thumbnail.end());
    // The caption resource holds one IPTC record, 2:120, with 4 bytes of text.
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
    // The expected block is the signature followed by the resolution and caption resources in
    // their order, with the thumbnail resource between them removed.
    std::vector<std::uint8_t> kept{'P', 'h', 'o', 't', 'o', 's', 'h',
                                   'o', 'p', ' ', '3', '.', '0', 0};
    const auto resolution = resource(0x03ed, {0, 72, 0, 0, 0, 1, 0, 1});
    kept.insert(kept.end(), resolution.begin(), resolution.end());
    kept.insert(kept.end(), caption.begin(), caption.end());
    EXPECT_EQ(photoshop->payload, kept);
    EXPECT_FALSE(find(copy, 2, {"MPF\0", 4}));
}

TEST(JpegCarry, APhotoshopBlockOverSeveralSegmentsIsCarriedAsOne) {
    // Readers join the segments of one block; this one is cut inside a large resource.
    TempDir dir;
    test::writeRichJpeg(dir / "photo.jpg");
    std::vector<Segment> header;
    for (const Segment& s : segmentsOf(dir / "photo.jpg")) {
        // Only the photo's own APP13 blocks are dropped; the two added ones take their place.
        if (!s.isApp(13)) {
            header.push_back(s);
        }
    }
    const auto caption = resource(0x0404, {0x1c, 2, 120, 0, 4, 'P', 'i', 'e', 'r'});
    // The large resource is 12 header bytes plus 90000 of data, so the cut at 60000 falls inside
    // its data and neither segment holds a whole resource list.
    const auto large = resource(0x0fa0, std::vector<std::uint8_t>(90000, 0x5a));
    const auto thumbnail = resource(0x040c, std::vector<std::uint8_t>(40, 0xaa));
    std::vector<std::uint8_t> block = large;
    block.insert(block.end(), thumbnail.begin(), thumbnail.end());
    block.insert(block.end(), caption.begin(), caption.end());
    const auto cut = block.begin() + 60000;
    // Both segments carry the signature; the first takes the first 60000 bytes of the block, the
    // second the rest.
    header.push_back(segment(0xed, jpeg::photoshopSignature, {block.begin(), cut}));
    header.push_back(segment(0xed, jpeg::photoshopSignature, {cut, block.end()}));
    rewriteHeader(dir / "photo.jpg", header);

    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    stamping::stamp({.photo = dir / "photo.jpg", .output = dir / "copy.jpg", .placement = middle},
                    mark);

    std::vector<std::uint8_t> joined;
    // The copy's Photoshop payloads are joined past their 14-byte signature, so the check doesn't
    // depend on where the copy cuts its block.
    for (const Segment& s : segmentsOf(dir / "copy.jpg")) {
        if (s.isApp(13) && s.startsWith(jpeg::photoshopSignature)) {
            joined.insert(joined.end(), s.payload.begin() + 14, s.payload.end());
        }
    }
    // The joined block is the large resource then the caption, the thumbnail resource removed even
    // though the block was cut before it.
    std::vector<std::uint8_t> expected = large;
    expected.insert(expected.end(), caption.begin(), caption.end());
    EXPECT_EQ(joined, expected);
    // exiftool finding the caption shows that another reader joins the copy's segments into one
    // valid block too.
    EXPECT_NE(exiftool("-s3 -IPTC:Caption-Abstract", dir / "copy.jpg").find("Pier"),
              std::string::npos);
}

TEST(JpegCarry, APhotoshopBlockThatCannotBeWalkedIsLeftOut) {
    // After the signature only 7 bytes follow, fewer than the 12 of a resource header, so the walk
    // fails and no block is returned.
    const Segment damaged = segment(0xed, {"Photoshop 3.0\0", 14}, {'8', 'B', 'I', 'M', 4, 4, 0});
    EXPECT_FALSE(jpeg::withoutPhotoshopThumbnails(damaged));
    std::vector<std::uint8_t> tooLong = resource(0x0404, {1, 2, 3, 4});
    // The size field is bytes 8 to 11, after the 4-byte type, 2-byte id and 2-byte name; its
    // lowest byte set to 200 claims 200 bytes where only 4 follow.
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
    // Orientation 6 with width 300 and height 200 describes a photo stored turned; the X size is
    // written as a 16-bit value and the Y size as a 32-bit one.
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(6);
    exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint16_t>(300);
    exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(200);
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.data()),
                                            static_cast<long>(thumbnail.size()));
    Exiv2::Blob blob;
    // With no existing data given, encode builds a fresh TIFF structure in the chosen byte order,
    // thumbnail included, into blob.
    Exiv2::ExifParser::encode(blob, nullptr, 0, order, exif);
    return {blob.begin(), blob.end()};
}

Exiv2::ExifData decoded(const std::vector<std::uint8_t>& tiff) {
    Exiv2::ExifData exif;
    // The bytes are parsed back into tags, so the test checks values as exiv2 reads them rather
    // than raw bytes.
    Exiv2::ExifParser::decode(exif, tiff.data(), static_cast<std::uint32_t>(tiff.size()));
    return exif;
}

TEST(ExifInPlace, SetsTheCopysValuesAndPutsAThumbnailInTheOldOnesPlaceOrNone) {
    test::TempDir dir;
    test::writeFlat(dir / "old.jpg", 64, 48, {255, 0, 0});
    test::writeFlat(dir / "new.jpg", 16, 12, {0, 0, 255});
    // The old thumbnail is a 64 by 48 JPEG and the new one a 16 by 12 JPEG, smaller and so able to
    // fit where the old one was.
    const std::string old = test::fileBytes(dir / "old.jpg");
    const std::string fresh = test::fileBytes(dir / "new.jpg");
    const std::vector<std::uint8_t> fits(fresh.begin(), fresh.end());
    // One byte longer than the old thumbnail, so it can't fit in the room the old one leaves.
    const std::vector<std::uint8_t> tooLarge(old.size() + 1, 0x55);
    // Each byte order is tried with each thumbnail, four edits in all, each on a freshly built
    // block.
    for (const auto order : {Exiv2::littleEndian, Exiv2::bigEndian}) {
        for (const auto* thumbnail : {&fits, &tooLarge}) {
            std::vector<std::uint8_t> tiff = block(old, order);
            const std::size_t size = tiff.size();
            // The room for a thumbnail is exactly the old one's size, as block() wrote it.
            ASSERT_EQ(thumbnailRoom(tiff), old.size());
            InPlaceResult result;
            // The copy is 200 wide and 300 high: the photo's 300 by 200 turned upright, hence
            // orientation 1 below.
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
                // With no thumbnail written, exiv2 finds none at all.
                EXPECT_EQ(now.size_, 0);
            }
        }
    }
}

TEST(ExifInPlace, ABlockThatCannotBeWalkedIsLeftAsItWas) {
    // In order: empty, a header cut short, an unknown byte order mark, a directory offset of 200
    // past the end, and a count of 9,9 (2313 entries) with no bytes for them.
    const std::vector<std::vector<std::uint8_t>> damaged{
        {},
        {'I', 'I', 42, 0},
        {'X', 'X', 42, 0, 8, 0, 0, 0},
        {'I', 'I', 42, 0, 200, 0, 0, 0},     // the directory lies outside
        {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 9}, // more entries than bytes
    };
    for (const auto& bytes : damaged) {
        std::vector<std::uint8_t> tiff = bytes;
        // The edit runs without a result; a failed walk must also leave the bytes as they were,
        // checked next.
        EXPECT_FALSE(editInPlace(tiff, {1, 1, {}}));
        EXPECT_EQ(tiff, bytes);
    }
}

} // namespace
} // namespace orvane::exif

namespace orvane {
namespace {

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
        // 7000 copies of an 11-byte phrase make 77000 bytes, more than the 65535 a JPEG segment
        // length can count.
        for (int i = 0; i < 7000; ++i) {
            words += "long words ";
        }
        // The lang=x-default prefix makes exiv2 store the text as the default language
        // alternative.
        image->xmpData()["Xmp.dc.description"] = "lang=x-default " + words;
        image->writeMetadata();
    }
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    // A PNG, a JPEG, a TIFF and the PNG with large XMP are each stamped into a JPEG copy named
    // after them.
    for (const char* name : {"plain.png", "plain.jpg", "tiff.tif", "large xmp.png"}) {
        SCOPED_TRACE(name);
        const fs::path copy = dir / (std::string(name) + ".jpg");
        stamping::stamp({.photo = dir / name, .output = copy, .placement = middle}, mark);
        // With these options exiftool prints only OK when the copy validates without warnings.
        EXPECT_EQ(exiftool("-validate -warning -a -s -s -s", copy), "OK\n");
    }
}

} // namespace
} // namespace orvane
