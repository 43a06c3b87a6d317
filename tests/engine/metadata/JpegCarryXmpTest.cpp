// XMP too large for one segment, in a JPEG copy of a JPEG: its extension kept while the main
// part turns upright, pictures in it left out and the rest named afresh, and an extension joined
// only from parts that tile it exactly.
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

} // namespace
} // namespace orvane

namespace orvane {
namespace {

std::string exiftoolValue(const std::string& tag, const fs::path& file) {
    std::string output;
    std::unique_ptr<FILE, decltype(&pclose)> pipe(
        popen(("exiftool -n -s3 " + tag + " '" + file.string() + "'").c_str(), "r"), &pclose);
    std::array<char, 65536> chunk{};
    // Reading stops at the first empty read, or at once when popen failed and the pipe is null.
    while (std::size_t n = pipe ? fread(chunk.data(), 1, chunk.size(), pipe.get()) : 0) {
        output.append(chunk.data(), n);
    }
    return output;
}

TEST(JpegCarry, AnExtendedXmpPacketKeepsItsExtensionWhileItsMainPartTurnsUpright) {
    ensureExiv2Started();
    TempDir dir;
    const fs::path photo = dir / "photo.jpg";
    test::writeRichJpeg(photo); // stored turned, orientation 6
    std::string words;
    // At least 100000 bytes of numbered words, more than one XMP segment holds, so the packet must
    // be split into a main part and an extension.
    while (words.size() < 100'000) {
        words += "carried words " + std::to_string(words.size()) + " ";
    }
    // The trailing space is dropped so the description exiftool prints matches words exactly.
    words.pop_back();
    Exiv2::XmpData properties;
    properties["Xmp.tiff.Orientation"] = "6";
    properties["Xmp.dc.description"] = "lang=x-default " + words;
    std::string packet;
    // encode returns 0 when the packet was serialized.
    ASSERT_EQ(Exiv2::XmpParser::encode(packet, properties), 0);
    std::vector<Segment> header;
    for (const Segment& s : segmentsOf(photo)) {
        // The photo's own XMP packet is dropped so the split one is the only XMP in the header.
        if (!s.startsWith({"http://ns.adobe.com/xap/1.0/\0", 29})) {
            header.push_back(s);
        }
    }
    const std::vector<Segment> xmp = xmp::jpegSegments(packet);
    // More than two segments means the main part plus at least two extension parts.
    ASSERT_GT(xmp.size(), 2u);
    header.insert(header.end(), xmp.begin(), xmp.end());
    rewriteHeader(photo, header);
    // exiftool reading the whole description back from the photo shows the split parts join before
    // stamping.
    ASSERT_TRUE(exiftoolValue("-XMP-dc:Description", photo) == words + "\n");

    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    stamping::stamp({.photo = photo, .output = dir / "copy.jpg", .placement = middle}, mark);
    EXPECT_EQ(exiftoolValue("-XMP-tiff:Orientation", dir / "copy.jpg"), "1\n");
    EXPECT_TRUE(exiftoolValue("-XMP-dc:Description", dir / "copy.jpg") == words + "\n");
    const auto copied = segmentsOf(dir / "copy.jpg");
    // Each extension segment from index 1 on must appear in the copy exactly once with its bytes
    // unchanged, while the main part at index 0 is rewritten.
    for (std::size_t k = 1; k < xmp.size(); ++k) {
        EXPECT_EQ(std::count_if(copied.begin(), copied.end(),
                                [&](const Segment& s) { return s.payload == xmp[k].payload; }),
                  1); // the source's own bytes
    }
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

std::string base64Of(const std::string& bytes) {
    // glib returns a newly allocated string, copied into the result and then freed by g_free when
    // text goes out of scope.
    const std::unique_ptr<gchar, decltype(&g_free)> text(
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), &g_free);
    return text.get();
}

TEST(JpegCarry, PicturesInExtendedXmpAreLeftOutAndWhatRemainsIsNamedAfresh) {
    // A depth photo as phones write it: the unblurred original and its depth map in base64 in
    // the extended packet, a container directory of images after the photo's own in the main one.
    ensureExiv2Started();
    TempDir dir;
    // A photo-like 640 by 480 JPEG gives enough base64 to span several extension segments.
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
    // The main packet sets orientation 6 and a depth format, holds the container directory, and
    // names an extension only when guid isn't empty.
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
    // Each case rebuilds the photo from scratch, since rewriteHeader changes it in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path photo = dir / "photo.jpg";
        test::writeRichJpeg(photo);
        std::vector<Segment> header;
        for (const Segment& s : segmentsOf(photo)) {
            if (!s.startsWith({"http://ns.adobe.com/xap/1.0/\0", 29})) {
                header.push_back(s);
            }
        }
        const std::vector<Segment> xmp =
            xmp::jpegSegments(mainPacket(xmp::extensionGuid(c.extension)), c.extension);
        ASSERT_GT(xmp.size(), 2u);
        header.insert(header.end(), xmp.begin(), xmp.end());
        rewriteHeader(photo, header);

        stamping::stamp({.photo = photo, .output = dir / "copy.jpg", .placement = middle}, mark);
        auto copy = Exiv2::ImageFactory::open((dir / "copy.jpg").string());
        copy->readMetadata();
        // With this set, xmpPacket returns the copy's packet text as read rather than one exiv2
        // serializes from the parsed properties.
        copy->writeXmpFromPacket(true); // the packet's own text
        // The copy's extension must be named from what is left, since its content changed; with
        // nothing left no name is expected.
        const std::string guid = c.left.empty() ? "" : xmp::extensionGuid(c.left);
        // Upright, the directory gone, the new extension named: otherwise as it was.
        std::string expected = mainPacket(guid);
        // Only the directory is removed; the rest of the main packet must match character for
        // character.
        expected.replace(expected.find(directory), directory.size(), "");
        // 20 is the length of tiff:Orientation="6", which becomes the upright value.
        expected.replace(expected.find(R"(tiff:Orientation="6")"), 20, R"(tiff:Orientation="1")");
        EXPECT_EQ(copy->xmpPacket(), expected);
        EXPECT_EQ(copy->xmpData()["Xmp.GDepth.Format"].toString(), "RangeInverse");

        const auto copied = segmentsOf(dir / "copy.jpg");
        // Extension segments of any name are counted, so one left under the old name would show up
        // here.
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

} // namespace
} // namespace orvane

namespace orvane::xmp {
namespace {

TEST(XmpExtended, AnExtensionIsJoinedOnlyFromPartsThatTileItExactly) {
    // 150000 bytes need three extension parts, as the assertion below checks.
    const std::string extension(150'000, 'e');
    const std::string guid = extensionGuid(extension);
    const std::vector<Segment> whole = jpegSegments("<main/>", extension);
    ASSERT_EQ(whole.size(), 4u); // the main packet and three parts
    // Builds a segment list from chosen indices of whole, in the order given and with repeats
    // kept.
    const auto parts = [&](std::initializer_list<std::size_t> which) {
        std::vector<Segment> chosen;
        for (const std::size_t k : which) {
            chosen.push_back(whole[k]);
        }
        return chosen;
    };
    std::vector<Segment> longer = whole; // a part that claims a larger whole
    // An extension part starts with a 35-byte signature and a 32-character name, then a 4-byte
    // total length and a 4-byte offset; this raises the lowest byte of part 2's total length by 1.
    longer[2].payload[35 + 32 + 3] += 1;
    std::vector<Segment> shifted = whole; // a part that overlaps the one before it
    // Lowering the lowest byte of part 2's offset by 1 starts it one byte inside the part before
    // it.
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
        // The join yields the whole text or nothing; a bad set of parts must give nothing rather
        // than a partial string.
        const auto joined = joinedExtension(c.segments, guid);
        EXPECT_EQ(joined.has_value(), c.joined);
        if (joined) {
            EXPECT_TRUE(*joined == extension);
        }
    }
    EXPECT_FALSE(joinedExtension(whole, std::string(32, '0'))); // another packet's name
}

} // namespace
} // namespace orvane::xmp
