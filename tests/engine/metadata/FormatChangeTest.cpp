// What a JPEG copy of a PNG or TIFF keeps of the metadata exiv2 reads without carrying: a PNG's
// text chunks and pixel density, a TIFF's IPTC and Photoshop resources, and GPS data that never
// said its version.
#include "engine/PhotoBytes.h"
#include "engine/jpeg/Segments.h"
#include "engine/mark/Mark.h"
#include "engine/metadata/Exiv2.h"
#include "engine/metadata/PngText.h"
#include "engine/stamping/Stamper.h"

#include "JpegHeaderFixtures.h"
#include "support/HostileFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <exiv2/exiv2.hpp>
#include <glib.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string text(const std::string& keyword, const std::string& value) {
    return test::pngChunk("tEXt", keyword + '\0' + value);
}

std::string compressedText(const std::string& keyword, const std::string& value) {
    return test::pngChunk("zTXt", keyword + std::string("\0\0", 2) + test::deflated(value));
}

// iTXt with a language tag, its text compressed or not.
std::string internationalText(const std::string& keyword, const std::string& value,
                              bool compressed) {
    return test::pngChunk("iTXt", keyword + '\0' + (compressed ? '\1' : '\0') + '\0' + "fr" + '\0' +
                                      "Titre" + '\0' +
                                      (compressed ? test::deflated(value) : value));
}

std::string bigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string density(std::uint32_t x, std::uint32_t y, char unit) {
    return test::pngChunk("pHYs", bigEndian(x) + bigEndian(y) + unit);
}

// The copy of a PNG made of `chunks`.
fs::path stampedPng(const TempDir& dir, const std::string& name, const std::string& chunks) {
    dir.write(name + ".png", test::flatPng({90, 120, 150}, chunks));
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    const fs::path copy = dir / (name + ".jpg");
    stamping::stamp({.photo = dir / (name + ".png"), .output = copy, .placement = middle}, mark);
    return copy;
}

// exiftool's "-s3 -f" answer for each tag, one line each: "-" when missing.
std::string tags(const fs::path& file, const std::vector<std::string>& names) {
    std::string arguments = "-s3 -f";
    for (const std::string& name : names) {
        arguments += " -" + name;
    }
    return exiftool(arguments, file);
}

TEST(PngCopies, CarryEachTextWhereItHasAnEquivalent) {
    const struct {
        const char* name;
        std::string chunks;
        std::vector<std::string> tags; // as exiftool names them
        std::string expected;          // one line each
    } cases[] = {
        {"title", text("Title", "Harbour at dawn"), {"XMP-dc:Title"}, "Harbour at dawn\n"},
        // Latin-1 in tEXt; markup exiv2 reads in values is taken as text.
        {"author",
         text("Author", "Jos\xe9 lang=fr"),
         {"XMP-dc:Creator", "EXIF:Artist"},
         "Jos\xc3\xa9 lang=fr\nJos\xc3\xa9 lang=fr\n"},
        {"description",
         compressedText("Description", "The pier, seen from the lighthouse"),
         {"XMP-dc:Description", "EXIF:ImageDescription"},
         "The pier, seen from the lighthouse\nThe pier, seen from the lighthouse\n"},
        {"copyright",
         internationalText("Copyright", "\xc2\xa9 2024 Jane Doe", true),
         {"XMP-dc:Rights", "EXIF:Copyright"},
         "\xc2\xa9 2024 Jane Doe\n\xc2\xa9 2024 Jane Doe\n"},
        {"software",
         internationalText("Software", "type=Struct Painter 2", false),
         {"XMP-xmp:CreatorTool", "EXIF:Software"},
         "type=Struct Painter 2\ntype=Struct Painter 2\n"},
        {"disclaimer",
         text("Disclaimer", "Not for resale"),
         {"XMP-xmpRights:UsageTerms"},
         "Not for resale\n"},
        {"comment",
         text("Comment", "charset=Jis shot from the pier"),
         {"EXIF:UserComment"},
         "charset=Jis shot from the pier\n"},
        {"unicode comment",
         internationalText("Comment",
                           "\xc3\x9c"
                           "ber Br\xc3\xbc"
                           "cken",
                           false),
         {"EXIF:UserComment"},
         "\xc3\x9c"
         "ber Br\xc3\xbc"
         "cken\n"},
        {"rfc 1123 time",
         text("Creation Time", "Sat, 01 Jun 2024 10:20:30 +0200"),
         {"EXIF:DateTimeOriginal", "EXIF:OffsetTimeOriginal", "XMP-xmp:CreateDate"},
         "2024:06:01 10:20:30\n+02:00\n2024:06:01 10:20:30+02:00\n"},
        {"iso 8601 time",
         text("Creation Time", "2024-06-01T10:20Z"),
         {"EXIF:DateTimeOriginal", "EXIF:OffsetTimeOriginal", "XMP-xmp:CreateDate"},
         "2024:06:01 10:20:00\n+00:00\n2024:06:01 10:20:00+00:00\n"},
        {"exif time",
         text("Creation Time", "2024:06:01 10:20:30"),
         {"EXIF:DateTimeOriginal", "EXIF:OffsetTimeOriginal", "XMP-xmp:CreateDate"},
         "2024:06:01 10:20:30\n-\n2024:06:01 10:20:30\n"},
        {"not a time",
         text("Creation Time", "31 Feb 2024 10:20"),
         {"EXIF:DateTimeOriginal", "XMP-xmp:CreateDate"},
         "-\n-\n"},
        // Without an equivalent, and exiv2's own.
        {"others",
         text("Source", "Camera X") + text("Warning", "Dogs"),
         {"EXIF:Model", "XMP-dc:Source"},
         "-\n-\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const fs::path copy = stampedPng(dir, c.name, c.chunks);
        EXPECT_EQ(tags(copy, c.tags), c.expected) << c.name;
        EXPECT_EQ(exiftool("-validate -warning -a -s3", copy), "OK\n") << c.name;
    }
}

// What the file said in its EXIF and XMP wins, and a keyword's first text wins over the next;
// a text whose equivalents are taken in part is not said at all, so nothing contradicts.
TEST(PngCopies, KeepWhatTheFileSaidElsewhere) {
    ensureExiv2Started();
    TempDir dir;
    const std::string packet =
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf=)"
        R"("http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" )"
        R"(xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt><rdf:li )"
        R"(xml:lang="x-default">From XMP</rdf:li></rdf:Alt></dc:title></rdf:Description>)"
        R"(</rdf:RDF></x:xmpmeta>)";
    Exiv2::ExifData exif;
    exif["Exif.Image.Artist"] = "From EXIF";
    Exiv2::Blob block;
    Exiv2::ExifParser::encode(block, Exiv2::littleEndian, exif);
    const fs::path copy =
        stampedPng(dir, "photo",
                   test::pngChunk("eXIf", std::string(block.begin(), block.end())) +
                       internationalText("XML:com.adobe.xmp", packet, false) +
                       text("Title", "From text") + text("Author", "From text") +
                       text("Copyright", "First") + compressedText("Copyright", "Second"));
    EXPECT_EQ(tags(copy, {"XMP-dc:Title", "EXIF:Artist", "XMP-dc:Creator", "XMP-dc:Rights",
                          "EXIF:Copyright"}),
              "From XMP\nFrom EXIF\n-\nFirst\nFirst\n");
}

TEST(PngCopies, TakeTheirPixelDensityInPixelsPerInch) {
    const struct {
        const char* name;
        std::string chunks;
        std::string expected; // X, Y, unit
    } cases[] = {
        {"300 ppi", density(11811, 11811, 1), "300/1 300/1 2"},
        {"72 by 144 ppi", density(2835, 5669, 1), "72/1 144/1 2"},
        {"a metre figure of its own", density(1000, 1000, 1), "127/5 127/5 2"},
        {"no unit", density(3000, 3000, 0), "72/1 72/1 2"},
        {"none", "", "72/1 72/1 2"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto image = Exiv2::ImageFactory::open(stampedPng(dir, c.name, c.chunks).string());
        image->readMetadata();
        const auto value = [&image](const char* key) { return image->exifData()[key].toString(); };
        EXPECT_EQ(value("Exif.Image.XResolution") + " " + value("Exif.Image.YResolution") + " " +
                      value("Exif.Image.ResolutionUnit"),
                  c.expected)
            << c.name;
    }
}

// Text chunks made to hurt: each is passed over, never the ones around it, and never the copy.
TEST(PngCopies, PassOverTextChunksThatCannotBeRead) {
    std::string badCrc = text("Author", "Forged");
    badCrc.back() ^= 1;
    const std::string truncated =
        test::pngChunk("zTXt", std::string("Comment\0\0", 9) +
                                   test::deflated(std::string(5000, 'z')).substr(0, 20));
    const struct {
        const char* name;
        std::string chunks;
        bool decodes; // whether libpng reads the photo still
    } cases[] = {
        // 64 MB of zeros in 64 KB: inflated only as far as a chunk may go.
        {"endless", compressedText("Description", std::string(64 << 20, '\0')), true},
        {"bad crc", badCrc, true},
        {"cut short", truncated, true},
        {"no keyword end", test::pngChunk("tEXt", "Author"), true},
        {"unknown method", test::pngChunk("zTXt", std::string("Author\0\x05", 8) + "x"), true},
        {"bad utf-8", internationalText("Software", "ok \xff\xc0\x80 \xed\xa0\x80", false), true},
        // A length past the end of the file: the walk stops there, and libpng cannot read on.
        {"past the end", bigEndian(0x7ffffff0) + "tEXtAuthor", false},
    };
    TempDir dir;
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    for (const auto& c : cases) {
        const fs::path photo =
            dir.write(std::string(c.name) + ".png",
                      test::flatPng({90, 120, 150}, text("Title", "Kept") + c.chunks));
        const std::vector<png::Text> texts =
            png::readFacts(orvane::PhotoBytes::map(photo).value().bytes()).texts;
        std::string read;
        for (const png::Text& t : texts) {
            read += t.keyword + "=" + t.text + ";";
        }
        EXPECT_EQ(read, std::string(c.name) == "bad utf-8"
                            ? "Title=Kept;Software=ok \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd "
                              "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd;"
                            : "Title=Kept;")
            << c.name;
        const fs::path copy = dir / (std::string(c.name) + ".jpg");
        if (c.decodes) {
            stamping::stamp({.photo = photo, .output = copy, .placement = middle}, mark);
            EXPECT_EQ(tags(copy, {"XMP-dc:Title"}), "Kept\n") << c.name;
        } else {
            EXPECT_THROW(
                stamping::stamp({.photo = photo, .output = copy, .placement = middle}, mark),
                ExportError)
                << c.name;
        }
    }
}

std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A TIFF keeps IPTC in a tag of its own, Photoshop's resources in another (IPTC among them, or
// alone there), and exiv2 reads both as EXIF. The copy has them in its Photoshop block, as
// Photoshop writes a JPEG's, and no longer in its EXIF, where validators warn of them; the
// thumbnail stays behind, and the IPTC digest still names the IPTC. A block too large for one
// segment is cut over as many as it needs, never between two resources: exiv2 takes a block
// that ends whole with its segment for all there is.
TEST(TiffCopies, CarryIptcAndPhotoshopResourcesInTheirPhotoshopBlock) {
    ensureExiv2Started();
    const struct {
        const char* name;
        bool iptcTag;       // the IPTC in its tag too, as exiv2 and Photoshop write it
        std::size_t filler; // bytes of a resource no reader knows, ahead of the rest
        std::size_t segments;
    } cases[] = {
        {"iptc tag", true, 0, 1},
        // The filler ends where the second segment would, with the IPTC after it.
        {"iptc resource", false, 2 * (65533 - 14) - 12, 3},
    };
    TempDir dir;
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    test::writeFlat(dir / "thumbnail.jpg", 32, 24, {255, 0, 0});
    const std::string thumbnail = test::fileBytes(dir / "thumbnail.jpg");
    for (const auto& c : cases) {
        const fs::path photo = dir / (std::string(c.name) + ".tif");
        test::writeFlat(photo, 120, 80, {40, 90, 160});
        Exiv2::IptcData iptc;
        iptc["Iptc.Application2.Byline"] = "Jane Doe";
        iptc["Iptc.Application2.City"] = "Lyon";
        const Exiv2::DataBuf encoded = Exiv2::IptcParser::encode(iptc);
        const std::vector<std::uint8_t> iptcBytes(encoded.pData_, encoded.pData_ + encoded.size_);
        std::vector<std::uint8_t> resources;
        const auto add = [&resources](std::uint16_t id, const std::vector<std::uint8_t>& data) {
            const auto r = resource(id, data);
            resources.insert(resources.end(), r.begin(), r.end());
        };
        if (c.filler) {
            add(0x0fa0, std::vector<std::uint8_t>(c.filler, 7));
        }
        add(0x040a, {1});                               // copyright flag
        add(0x040b, bytes("https://example.com/jane")); // URL
        add(0x040c, bytes(std::string(28, '\0') + thumbnail));
        if (!c.iptcTag) {
            // exiv2 takes the IPTC out of a block it writes without IPTC of its own: it goes in
            // under another id, which the file then has changed.
            add(0x0fa1, iptcBytes);
        }
        // The digest of the IPTC, which Photoshop compares to know it current.
        std::vector<std::uint8_t> digest(16);
        gsize size = digest.size();
        const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> md5(
            g_checksum_new(G_CHECKSUM_MD5), &g_checksum_free);
        g_checksum_update(md5.get(), iptcBytes.data(), static_cast<gssize>(iptcBytes.size()));
        g_checksum_get_digest(md5.get(), digest.data(), &size);
        add(0x0425, digest);
        {
            auto image = Exiv2::ImageFactory::open(photo.string());
            image->readMetadata();
            if (c.iptcTag) {
                image->setIptcData(iptc);
            }
            Exiv2::DataValue value(resources.data(), static_cast<long>(resources.size()),
                                   Exiv2::invalidByteOrder, Exiv2::undefined);
            image->exifData().add(Exiv2::ExifKey("Exif.Image.ImageResources"), &value);
            image->writeMetadata();
        }
        if (!c.iptcTag) {
            std::string file = test::fileBytes(photo);
            file.replace(file.find(std::string("8BIM\x0f\xa1", 6)), 6, "8BIM\x04\x04");
            dir.write(photo.filename().string(), file);
        }
        const fs::path copy = dir / (std::string(c.name) + ".jpg");
        stamping::stamp({.photo = photo, .output = copy, .placement = middle}, mark);

        const auto image = Exiv2::ImageFactory::open(copy.string());
        image->readMetadata();
        EXPECT_EQ(image->iptcData()["Iptc.Application2.Byline"].toString(), "Jane Doe") << c.name;
        EXPECT_EQ(image->iptcData()["Iptc.Application2.City"].toString(), "Lyon") << c.name;
        EXPECT_EQ(image->exifData().findKey(Exiv2::ExifKey("Exif.Image.ImageResources")),
                  image->exifData().end())
            << c.name;
        EXPECT_EQ(tags(copy, {"IPTC:By-line", "IPTC:City", "Photoshop:CopyrightFlag",
                              "Photoshop:URL", "Photoshop:PhotoshopThumbnail"}),
                  "Jane Doe\nLyon\nTrue\nhttps://example.com/jane\n-\n")
            << c.name;
        // exiftool works out the digest of the IPTC it reads, to compare with the one written.
        const std::string digests = tags(copy, {"IPTCDigest", "CurrentIPTCDigest"});
        EXPECT_EQ(digests.substr(0, 33), digests.substr(33)) << c.name;
        EXPECT_EQ(exiftool("-validate -warning -a -s3", copy), "OK\n") << c.name;

        std::vector<std::uint8_t> joined;
        std::vector<std::size_t> ends;
        for (const jpeg::Segment& s : segmentsOf(copy)) {
            if (s.isApp(13)) {
                EXPECT_TRUE(s.startsWith({"Photoshop 3.0\0", 14}));
                joined.insert(joined.end(), s.payload.begin() + 14, s.payload.end());
                ends.push_back(joined.size());
            }
        }
        EXPECT_EQ(ends.size(), c.segments) << c.name;
        const auto walked = jpeg::carriedPhotoshopResources(joined, {});
        ASSERT_TRUE(walked) << c.name;
        for (const jpeg::PhotoshopResource& r : *walked) {
            const auto end =
                static_cast<std::size_t>(r.whole.data() + r.whole.size() - joined.data());
            EXPECT_TRUE(end == joined.size() ||
                        std::find(ends.begin(), ends.end(), end) == ends.end())
                << c.name << ": a segment ends with resource " << r.id;
        }
    }
}

TEST(Copies, GiveGpsDataTheVersionItLeftOut) {
    ensureExiv2Started();
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> exif;
        std::string expected;
    } cases[] = {
        {"without", {{"Exif.GPSInfo.GPSLatitudeRef", "N"}}, "2 3 0 0"},
        {"with its own", {{"Exif.GPSInfo.GPSVersionID", "2 2 0 0"}}, "2 2 0 0"},
        {"no gps", {{"Exif.Image.Artist", "Jane"}}, "(missing)"},
    };
    TempDir dir;
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    for (const auto& c : cases) {
        const fs::path photo = dir / (std::string(c.name) + ".tif");
        test::writePhoto(test::solid(60, 40, {90, 120, 150}), photo,
                         {.format = test::PhotoFormat::tiff, .exif = c.exif});
        const fs::path copy = dir / (std::string(c.name) + ".jpg");
        stamping::stamp({.photo = photo, .output = copy, .placement = middle}, mark);
        const auto image = Exiv2::ImageFactory::open(copy.string());
        image->readMetadata();
        const auto version = image->exifData().findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSVersionID"));
        EXPECT_EQ(version == image->exifData().end() ? "(missing)" : version->toString(),
                  c.expected)
            << c.name;
        EXPECT_EQ(exiftool("-validate -warning -a -s3", copy), "OK\n") << c.name;
    }
}

} // namespace
} // namespace orvane
