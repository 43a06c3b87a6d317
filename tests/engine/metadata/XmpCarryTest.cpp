// What a copy carries of its photo's XMP, on generated photos: the packet upright and without
// pictures of the unmarked photo, its extended part kept or named afresh, none of a packet that
// could not be rid of a picture, and no name of an extended packet the copy does not carry.
#include "engine/jpeg/Segments.h"
#include "engine/mark/Mark.h"
#include "engine/metadata/Exiv2.h"
#include "engine/metadata/XmpExtended.h"
#include "engine/stamping/Stamper.h"

#include "JpegHeaderFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <algorithm>
#include <exiv2/exiv2.hpp>
#include <glib.h>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using jpeg::Segment;
using test::TempDir;

std::string base64Of(const std::string& bytes) {
    const std::unique_ptr<gchar, decltype(&g_free)> text(
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), &g_free);
    return text.get();
}

// A photo's XMP packet replaced by `packet` as it stands, valid or not.
void setXmpPacket(const fs::path& file, const std::string& packet) {
    if (file.extension() == ".jpg") {
        replaceXmp(file, {segment(0xe1, xmpSignature, {packet.begin(), packet.end()})});
        return;
    }
    ensureExiv2Started();
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    image->setXmpPacket(packet);
    image->writeXmpFromPacket(true);
    image->writeMetadata();
}

bool parses(const std::string& packet) {
    ensureExiv2Started();
    Exiv2::XmpData data;
    try {
        return Exiv2::XmpParser::decode(data, packet) == 0;
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

// Photos whose copies take each path of XMP: a JPEG's carried header, the header exiv2 rebuilds
// (for PNG and TIFF, and for a JPEG whose EXIF block cannot be walked), a HEIC.
struct Source {
    const char* name;
    bool unwalkableExif = false;
};
constexpr Source sources[] = {{"a.jpg"}, {"b.png"}, {"c.tif"}, {"d.heic"}, {"e.jpg", true}};
constexpr std::string_view onlyCarried{"CAMDATA\0", 8};

// The photo written in `dir` with `packet` as its XMP; false when exiv2 will not write that
// packet into its format.
bool write(const TempDir& dir, const Source& source, const std::string& packet) {
    const fs::path photo = dir / source.name;
    if (photo.extension() == ".heic") {
        test::writeHeic(photo, 64, 48, {}, packet);
        return true;
    }
    test::writeFlat(photo, 120, 80, {40, 90, 160});
    try {
        setXmpPacket(photo, packet);
    } catch (const Exiv2::AnyError&) {
        return false;
    }
    if (source.unwalkableExif) {
        // A directory claiming more entries than it has bytes for, which exiv2 passes over; and
        // a block only a carried header would keep, to tell the two headers apart.
        std::vector<Segment> header{
            segment(0xe4, onlyCarried, {}),
            segment(0xe1, {"Exif\0\0", 6}, {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 9})};
        for (const Segment& s : segmentsOf(photo)) {
            if (!s.startsWith({"Exif\0\0", 6})) {
                header.push_back(s);
            }
        }
        rewriteHeader(photo, header);
    }
    return true;
}

fs::path copyOf(const TempDir& dir, const Source& source) {
    return dir / (std::string(source.name) +
                  (fs::path(source.name).extension() == ".heic" ? ".copy.heic" : ".copy.jpg"));
}

// The copy's XMP says upright wherever the photo's said otherwise, in words or in numbers.
void expectUprightText(const fs::path& copy) {
    const std::string packet = exiftool("-b -XMP", copy);
    EXPECT_EQ(packet.find("Top-left"), std::string::npos) << copy;
    EXPECT_EQ(packet.find("Orientation>6"), std::string::npos) << copy;
    EXPECT_TRUE(packet.find("Orientation>1</") != std::string::npos ||
                packet.find("Orientation=\"1\"") != std::string::npos)
        << copy << "\n"
        << packet;
}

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

TEST(Copies, OfPhotosWhoseXmpCannotBeReadAreStillWritten) {
    test::TempDir dir;
    test::writeFlat(dir / "original.jpg", 64, 48, {200, 120, 40});
    const std::string picture = base64Of(test::fileBytes(dir / "original.jpg"));
    const std::string words =
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF )"
        R"(xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description )"
        R"(rdf:about="" xmlns:exif="http://ns.adobe.com/exif/1.0/" )"
        R"(xmlns:tiff="http://ns.adobe.com/tiff/1.0/"><exif:Orientation>Top-left)"
        R"(</exif:Orientation><tiff:Orientation>Top-left</tiff:Orientation>)";
    const std::string end = "</rdf:Description></rdf:RDF></x:xmpmeta>";
    const std::string broken =
        "<x:xmpmeta><rdf:RDF><tiff:Orientation>6</tiff:Orientation><unclosed";
    // A packet that cannot be edited cannot be rid of a picture, so the copy goes without it.
    const struct {
        const char* what;
        std::string packet;
        bool carried;
    } cases[] = {
        {"orientation in words", words + end, true},
        {"broken", broken, true},
        {"broken, holding a picture",
         "<x:xmpmeta><rdf:RDF><tiff:Orientation>6</tiff:Orientation><GImage:Data>\n" + picture +
             "\n</GImage:Data><unclosed",
         false},
        {"behind a doctype, holding a picture",
         "<!DOCTYPE x:xmpmeta>" + words +
             R"(<GImage:Data xmlns:GImage="http://ns.google.com/photos/1.0/image/">)" + picture +
             "</GImage:Data>" + end,
         false},
    };
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    for (const auto& c : cases) {
        for (const Source& source : sources) {
            SCOPED_TRACE(std::string(source.name) + ", " + c.what);
            if (!write(dir, source, c.packet)) {
                continue; // exiv2 will not write this packet into this format
            }
            const fs::path photo = dir / source.name;
            if (photo.extension() == ".jpg" && !c.carried) {
                // and again as a stray second packet
                std::vector<Segment> header = segmentsOf(photo);
                header.push_back(segment(0xe1, xmpSignature, {c.packet.begin(), c.packet.end()}));
                rewriteHeader(photo, header);
            }
            const fs::path copy = copyOf(dir, source);
            EXPECT_NO_THROW(
                stamping::stamp({.photo = photo, .output = copy, .placement = middle}, mark));
            EXPECT_TRUE(fs::is_regular_file(copy));
            // exiv2 writes no packet it cannot parse into a header it rebuilds.
            if (c.carried && (parses(c.packet) || !source.unwalkableExif)) {
                expectUprightText(copy);
            } else {
                EXPECT_EQ(exiftool("-b -XMP", copy), "");
                if (copy.extension() == ".jpg") {
                    EXPECT_FALSE(find(segmentsOf(copy), 1, xmpSignature));
                }
            }
        }
    }
}

TEST(Copies, ThatCarryNoExtendedXmpNameNone) {
    // A HEIC copy has no extension segments, nor does a JPEG header that exiv2 rebuilds, and a
    // carried header has none when the photo's are missing.
    const std::string pointer = R"( xmpNote:HasExtendedXMP="0123456789ABCDEF0123456789ABCDEF")";
    const std::string before = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF )"
                               R"(xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
                               R"(<rdf:Description rdf:about="")"
                               R"( xmlns:xmp="http://ns.adobe.com/xap/1.0/")"
                               R"( xmlns:xmpNote="http://ns.adobe.com/xmp/note/" xmp:Rating="3")";
    const std::string after = "/></rdf:RDF></x:xmpmeta>";
    TempDir dir;
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        ASSERT_TRUE(write(dir, source, before + pointer + after));
        const fs::path copy = copyOf(dir, source);
        stamping::stamp({.photo = dir / source.name, .output = copy, .placement = middle}, mark);
        EXPECT_EQ(exiftool("-b -XMP", copy), before + after);
        if (source.unwalkableExif) {
            EXPECT_FALSE(find(segmentsOf(copy), 4, onlyCarried)) << "the header was rebuilt";
        }
    }
}

TEST(JpegCarry, AnExtendedXmpPacketKeepsItsExtensionWhileItsMainPartTurnsUpright) {
    ensureExiv2Started();
    TempDir dir;
    const fs::path photo = dir / "photo.jpg";
    test::writeRichJpeg(photo); // stored turned, orientation 6
    std::string words;
    while (words.size() < 100'000) {
        words += "carried words " + std::to_string(words.size()) + " ";
    }
    words.pop_back();
    Exiv2::XmpData properties;
    properties["Xmp.tiff.Orientation"] = "6";
    properties["Xmp.dc.description"] = "lang=x-default " + words;
    std::string packet;
    ASSERT_EQ(Exiv2::XmpParser::encode(packet, properties), 0);
    const std::vector<Segment> xmp = xmp::jpegSegments(packet);
    ASSERT_GT(xmp.size(), 2u);
    replaceXmp(photo, xmp);
    ASSERT_TRUE(exiftool("-n -s3 -XMP-dc:Description", photo) == words + "\n");

    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    stamping::stamp({.photo = photo, .output = dir / "copy.jpg", .placement = middle}, mark);
    EXPECT_EQ(exiftool("-n -s3 -XMP-tiff:Orientation", dir / "copy.jpg"), "1\n");
    EXPECT_TRUE(exiftool("-n -s3 -XMP-dc:Description", dir / "copy.jpg") == words + "\n");
    const auto copied = segmentsOf(dir / "copy.jpg");
    for (std::size_t k = 1; k < xmp.size(); ++k) {
        EXPECT_EQ(std::count_if(copied.begin(), copied.end(),
                                [&](const Segment& s) { return s.payload == xmp[k].payload; }),
                  1); // the source's own bytes
    }
}

TEST(JpegCarry, PicturesInExtendedXmpAreLeftOutAndWhatRemainsIsNamedAfresh) {
    // A depth photo as phones write it: the unblurred original and its depth map in base64 in
    // the extended packet, a container directory of images after the photo's own in the main one.
    ensureExiv2Started();
    TempDir dir;
    test::writePhoto(test::photoLike(640, 480), dir / "original.jpg");
    test::writeFlat(dir / "depth.png", 40, 30, {128});
    const std::string original = base64Of(test::fileBytes(dir / "original.jpg"));
    ASSERT_GT(original.size(), 70'000u); // so that it spans extension segments
    const std::string depth = base64Of(test::fileBytes(dir / "depth.png"));
    const std::string frame = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF )"
                              R"(xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
                              R"(<rdf:Description rdf:about="")"
                              R"( xmlns:GImage="http://ns.google.com/photos/1.0/image/")"
                              R"( xmlns:GDepth="http://ns.google.com/photos/1.0/depthmap/")";
    const std::string end = "</rdf:Description></rdf:RDF></x:xmpmeta>";
    const std::string pictures =
        "<GImage:Data>" + original + "</GImage:Data><GDepth:Data>" + depth + "</GDepth:Data>";
    const std::string kept = R"(<GImage:Mime>image/jpeg</GImage:Mime>)";
    const std::string directory =
        R"(<Container:Directory><rdf:Seq><rdf:li rdf:parseType="Resource">)"
        R"(<Container:Item Item:Mime="image/jpeg" Item:Semantic="Primary"/></rdf:li>)"
        R"(<rdf:li rdf:parseType="Resource"><Container:Item Item:Mime="image/jpeg")"
        R"( Item:Semantic="GainMap" Item:Length="52011"/></rdf:li></rdf:Seq>)"
        R"(</Container:Directory>)";
    const auto mainPacket = [&](const std::string& guid) {
        return frame +
               R"( xmlns:tiff="http://ns.adobe.com/tiff/1.0/")"
               R"( xmlns:xmpNote="http://ns.adobe.com/xmp/note/")"
               R"( xmlns:Container="http://ns.google.com/photos/1.0/container/")"
               R"( xmlns:Item="http://ns.google.com/photos/1.0/container/item/")"
               R"( tiff:Orientation="6" GDepth:Format="RangeInverse")" +
               (guid.empty() ? "" : R"( xmpNote:HasExtendedXMP=")" + guid + "\"") + ">" +
               directory + end;
    };
    const struct {
        const char* what;
        std::string extension, left; // what the copy's extension must be: none when empty
    } cases[] = {
        {"pictures beside other properties", frame + ">" + kept + pictures + end,
         frame + ">" + kept + end},
        {"nothing but pictures", frame + ">" + pictures + end, ""},
    };
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path photo = dir / "photo.jpg";
        test::writeRichJpeg(photo);
        const std::vector<Segment> xmp =
            xmp::jpegSegments(mainPacket(xmp::extensionGuid(c.extension)), c.extension);
        ASSERT_GT(xmp.size(), 2u);
        replaceXmp(photo, xmp);

        stamping::stamp({.photo = photo, .output = dir / "copy.jpg", .placement = middle}, mark);
        auto copy = Exiv2::ImageFactory::open((dir / "copy.jpg").string());
        copy->readMetadata();
        copy->writeXmpFromPacket(true); // the packet's own text
        const std::string guid = c.left.empty() ? "" : xmp::extensionGuid(c.left);
        // Upright, the directory gone, the new extension named: otherwise as it was.
        std::string expected = mainPacket(guid);
        expected.replace(expected.find(directory), directory.size(), "");
        expected.replace(expected.find(R"(tiff:Orientation="6")"), 20, R"(tiff:Orientation="1")");
        EXPECT_EQ(copy->xmpPacket(), expected);
        EXPECT_EQ(copy->xmpData()["Xmp.GDepth.Format"].toString(), "RangeInverse");

        const auto copied = segmentsOf(dir / "copy.jpg");
        const auto extensions = std::count_if(copied.begin(), copied.end(),
                                              [](const Segment& s) { return xmp::isExtension(s); });
        if (c.left.empty()) {
            EXPECT_EQ(extensions, 0);
        } else {
            EXPECT_EQ(xmp::joinedExtension(copied, guid), c.left);
            EXPECT_EQ(extensions,
                      std::count_if(copied.begin(), copied.end(),
                                    [&](const Segment& s) { return xmp::isExtension(s, guid); }));
        }
    }
}

TEST(XmpExtended, AnExtensionIsJoinedOnlyFromPartsThatTileItExactly) {
    const std::string extension(150'000, 'e');
    const std::string guid = xmp::extensionGuid(extension);
    const std::vector<Segment> whole = xmp::jpegSegments("<main/>", extension);
    ASSERT_EQ(whole.size(), 4u); // the main packet and three parts
    const auto parts = [&](std::initializer_list<std::size_t> which) {
        std::vector<Segment> chosen;
        for (const std::size_t k : which) {
            chosen.push_back(whole[k]);
        }
        return chosen;
    };
    std::vector<Segment> longer = whole; // a part that claims a larger whole
    longer[2].payload[35 + 32 + 3] += 1;
    std::vector<Segment> shifted = whole; // a part that overlaps the one before it
    shifted[2].payload[35 + 32 + 4 + 3] -= 1;
    const struct {
        const char* what;
        std::vector<Segment> segments;
        bool joined;
    } cases[] = {
        {"every part", whole, true},
        {"every part, out of order", parts({3, 1, 2}), true},
        {"a part missing", parts({1, 3}), false},
        {"a part twice", parts({1, 2, 2, 3}), false},
        {"parts that disagree on the whole", longer, false},
        {"parts that overlap", shifted, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto joined = xmp::joinedExtension(c.segments, guid);
        EXPECT_EQ(joined.has_value(), c.joined);
        if (joined) {
            EXPECT_TRUE(*joined == extension);
        }
    }
    EXPECT_FALSE(xmp::joinedExtension(whole, std::string(32, '0'))); // another packet's name
}

} // namespace
} // namespace orvane
