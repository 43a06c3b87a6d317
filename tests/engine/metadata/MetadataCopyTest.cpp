// What a copy keeps of XMP that a JPEG segment cannot hold, and what it drops of the pictures
// that other formats' maker notes carry.
#include "engine/PhotoBytes.h"
#include "engine/jpeg/Segments.h"
#include "engine/mark/Mark.h"
#include "engine/metadata/Exiv2.h"
#include "engine/stamping/Stamper.h"

#include "JpegHeaderFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <array>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <glib.h>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The extension segments of a JPEG joined again, checked against the digest that names them.
std::string joinedExtension(const fs::path& file) {
    // The signature is 34 characters and a NUL, so its length is given outright; a view built from
    // the bare literal would stop before the NUL and match nothing.
    constexpr std::string_view signature{"http://ns.adobe.com/xmp/extension/\0", 35};
    std::string guid;
    std::string joined;
    const auto segments = jpeg::readHeaderSegments(orvane::PhotoBytes::map(file).value().bytes());
    if (!segments) {
        ADD_FAILURE() << file;
        return {};
    }
    for (const jpeg::Segment& s : *segments) {
        if (!s.isApp(1) || !s.startsWith(signature)) {
            continue;
        }
        // A segment's 16-bit length field counts its own two bytes, so a payload holds at most
        // 65535 − 2 = 65533 bytes.
        EXPECT_LE(s.payload.size(), 65533u);
        // After the signature, each part carries a 32-character digest, the whole extension's
        // length at offset 32, this part's offset at 36, and its bytes from 40 on.
        const auto* p = s.payload.data() + signature.size();
        const std::string chunkGuid(p, p + 32);
        // Every part of one extension must carry the same digest as the first.
        EXPECT_TRUE(guid.empty() || guid == chunkGuid);
        guid = chunkGuid;
        // Reads four bytes big-endian: 00 01 86 A0 at `at` gives 100000.
        const auto word = [&](int at) {
            return std::uint32_t{p[at]} << 24 | std::uint32_t{p[at + 1]} << 16 |
                   std::uint32_t{p[at + 2]} << 8 | p[at + 3];
        };
        // A part's offset must equal the bytes joined so far; a part out of place or after a gap
        // fails here.
        EXPECT_EQ(word(36), joined.size()); // in order, without gaps
        joined.append(p + 40, s.payload.data() + s.payload.size());
        // The joined bytes may never exceed the total length the part declares.
        EXPECT_LE(joined.size(), word(32));
    }
    // glib gives the MD5 as lowercase hex, and the digest in the segments is uppercase, hence the
    // loop below.
    std::unique_ptr<gchar, decltype(&g_free)> md5(
        g_compute_checksum_for_string(G_CHECKSUM_MD5, joined.data(),
                                      static_cast<gssize>(joined.size())),
        &g_free);
    std::string expected(md5.get());
    for (char& c : expected) {
        c = g_ascii_toupper(c);
    }
    EXPECT_EQ(guid, expected) << "the digest names the bytes";
    return joined;
}

TEST(Copies, KeepXmpLargerThanAJpegSegmentInItsExtendedForm) {
    ensureExiv2Started();
    TempDir dir;
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    // Builds text of at least `bytes` characters from pieces that each carry the length so far
    // ("long words 0 " is 13 characters, the next "long words 13 "), so no two stretches read the
    // same.
    const auto words = [](std::size_t bytes) {
        std::string text;
        while (text.size() < bytes) {
            text += "long words " + std::to_string(text.size()) + " ";
        }
        if (!text.empty()) {
            text.pop_back(); // readers trim the space at the end
        }
        return text;
    };
    // 70 000 bytes already exceed one segment, 200 KB splits over two properties with orientation
    // 6, and 10 MB takes over a hundred segments.
    const struct {
        const char* name;
        std::size_t description, instructions;
        int orientation;
    } cases[] = {
        {"70 KB.png", 70'000, 0, 0},
        {"200 KB turned.tif", 120'000, 80'000, 6},
        {"10 MB.png", 10'000'000, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path photo = dir / c.name;
        test::writeFlat(photo, 120, 80, {40, 90, 160});
        const std::string description = words(c.description);
        const std::string instructions = words(c.instructions);
        {
            auto image = Exiv2::ImageFactory::open(photo.string());
            image->readMetadata();
            if (c.orientation) {
                image->exifData()["Exif.Image.Orientation"] =
                    static_cast<std::uint16_t>(c.orientation);
            }
            image->xmpData()["Xmp.xmp.Rating"] = "4";
            // "lang=x-default " is how exiv2 is handed the default-language entry of a language
            // alternative.
            image->xmpData()["Xmp.dc.description"] = "lang=x-default " + description;
            if (!instructions.empty()) {
                image->xmpData()["Xmp.photoshop.Instructions"] = instructions;
            }
            // Closing the block releases the exiv2 image before the stamper opens the photo.
            image->writeMetadata();
        }
        const fs::path copy = dir / (std::string(c.name) + ".jpg");
        stamping::stamp({.photo = photo, .output = copy, .placement = middle}, mark);

        // exiftool prints exactly "OK" only when validation raises no warning.
        EXPECT_EQ(exiftool("-validate -warning -a -s3", copy), "OK\n");
        // Compared whole, reported briefly.
        EXPECT_TRUE(exiftool("-s3 -XMP-dc:Description", copy) == description + "\n");
        EXPECT_TRUE(exiftool("-s3 -XMP-photoshop:Instructions", copy) ==
                    (instructions.empty() ? "" : instructions + "\n"));
        EXPECT_EQ(exiftool("-s3 -XMP-xmp:Rating", copy), "4\n");
        if (c.orientation) {
            // The copy is stored upright, so a turned photo's XMP orientation must read 1 in
            // numbers.
            EXPECT_EQ(exiftool("-n -s3 -XMP-tiff:Orientation", copy), "1\n");
        }
        // joinedExtension also checks the parts' order, bounds and digest; the words found there
        // show the long text went into the extension.
        EXPECT_NE(joinedExtension(copy).find("long words"), std::string::npos);
    }
}

TEST(Copies, ForgetThePicturesInOtherFormatsMakerNotes) {
    // A TIFF whose maker note carries a smaller picture of the photo, as some cameras write.
    ensureExiv2Started();
    TempDir dir;
    const fs::path photo = dir / "photo.tif";
    test::writeFlat(photo, 120, 80, {40, 90, 160});
    // It begins and ends with JPEG's start and end markers, so it reads as an embedded picture.
    const std::string preview = "\xff\xd8\xff\xdb unmarked preview of the photo \xff\xd9";
    {
        auto image = Exiv2::ImageFactory::open(photo.string());
        image->readMetadata();
        auto& exif = image->exifData();
        exif["Exif.Image.Make"] = "OLYMPUS IMAGING CORP.";
        exif["Exif.Image.Model"] = "E-M5";
        exif["Exif.Olympus.Quality"] = static_cast<std::uint16_t>(2);
        Exiv2::DataValue data(reinterpret_cast<const Exiv2::byte*>(preview.data()),
                              static_cast<long>(preview.size()));
        exif.add(Exiv2::ExifKey("Exif.Olympus.ThumbnailImage"), &data);
        image->writeMetadata();
    }
    // Proves the preview reached the TIFF, so its absence from the copy means something.
    ASSERT_NE(test::fileBytes(photo).find("unmarked preview"), std::string::npos);

    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    stamping::stamp({.photo = photo, .output = dir / "copy.jpg", .placement = middle}, mark);
    // The preview is dropped while the maker note's other fields survive: quality 2 reads back as
    // "HQ (Normal)".
    EXPECT_EQ(test::fileBytes(dir / "copy.jpg").find("unmarked preview"), std::string::npos);
    EXPECT_EQ(exiftool("-s3 -Make -Quality", dir / "copy.jpg"),
              "OLYMPUS IMAGING CORP.\nHQ (Normal)\n");
}

} // namespace
} // namespace orvane
