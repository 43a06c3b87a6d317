// XMP edited in its text: a copy's packet differs from its photo's in the fields the copy changes
// and in the pictures it must not carry, and in nothing else; whatever a packet holds, the edit
// ends, in time linear in its size.
#include "engine/metadata/XmpText.h"
#include "engine/metadata/Exiv2.h"

#include "support/PhotoFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <exiv2/exiv2.hpp>
#include <glib.h>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>

namespace orvane {
namespace {

// Each test packet is a fragment placed between head and tail. These open and close x:xmpmeta and
// rdf:RDF, with the rdf namespace declared, so the whole can go to Exiv2 and to the edits as a
// complete packet.
const std::string head = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF )"
                         R"(xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)";
const std::string tail = "</rdf:RDF></x:xmpmeta>";

// True only when Exiv2 decodes the text with result 0 and finds at least one property, so a packet
// emptied of all its properties counts as not parsing. Exiv2 is started before each decode so that
// any test can call this.
bool parses(const std::string& packet) {
    ensureExiv2Started();
    Exiv2::XmpData data;
    return Exiv2::XmpParser::decode(data, packet) == 0 && !data.empty();
}

// withUprightOrientation is expected to set to 1 an Orientation property under any prefix. That
// covers attributes in either quote style, with spaces around the equals sign, and element text,
// even text such as Top-left. Longer names, an unprefixed name, a structured value, an empty
// element and an unclosed element must come back byte for byte.
TEST(XmpText, SetsEveryOrientationToOneAndLeavesTheRestAlone) {
    const struct {
        std::string_view packet, expected;
    } cases[] = {
        {R"(<d tiff:Orientation="6" a="b"/>)", R"(<d tiff:Orientation="1" a="b"/>)"},
        {R"(<d exif:Orientation = 'Top-left'/>)", R"(<d exif:Orientation = '1'/>)"},
        {"<tiff:Orientation>8</tiff:Orientation><x:Orientation rdf:parseType='x'>Top-left"
         "</x:Orientation>",
         "<tiff:Orientation>1</tiff:Orientation><x:Orientation rdf:parseType='x'>1"
         "</x:Orientation>"},
        // Not values of an orientation property: other names, no prefix, structure, empty.
        {R"(<d tiff:OrientationX="6" Orientation="6"/>)",
         R"(<d tiff:OrientationX="6" Orientation="6"/>)"},
        {"<a:Orientation><rdf:Seq/></a:Orientation><b:Orientation/>",
         "<a:Orientation><rdf:Seq/></a:Orientation><b:Orientation/>"},
        {"<a:Orientation>6", "<a:Orientation>6"},
    };
    // The input packet is printed with a failure so the failing case can be told apart.
    for (const auto& c : cases) {
        EXPECT_EQ(xmp::withUprightOrientation(std::string(c.packet)), c.expected) << c.packet;
    }
}

// Output is compared as text, so the edit may touch only the orientation and the two pixel
// dimensions. Quoting, spacing, comments, unknown namespaces and the rdf:about value must survive.
// In the element case the width and length become 300 and 200, and the spaces around the old
// length go too.
TEST(XmpText, ACopysPacketDiffersOnlyInTheFieldsTheCopyChanges) {
    const std::string tiffNs = R"(xmlns:tiff="http://ns.adobe.com/tiff/1.0/")";
    const struct {
        const char* what;
        std::string packet, expected;
        // When true, a copy without an orientation is expected to gain tiff:Orientation="1". When
        // false nothing is added, as the fifth case shows by expecting its packet unchanged.
        bool addOrientation;
    } cases[] = {
        {"attributes, with what a serialiser would drop or rewrite",
         R"(<rdf:Description rdf:about="uuid:faf5bdd5-ba3d-11da-ad31-d33d75182f1b" )" + tiffNs +
             R"( xmlns:exif="http://ns.adobe.com/exif/1.0/" xmlns:xmp="http://ns.adobe.com/xap/1.0/")"
             R"( xmlns:MicrosoftPhoto="http://ns.microsoft.com/photo/1.0/")"
             R"( xmlns:acme="http://acme.example/ns/1.0/" tiff:Orientation="6" xmp:Label="")"
             R"( MicrosoftPhoto:RatingPercent="0"   acme:Unheard="of")"
             "\n\t exif:PixelXDimension=\"4000\" exif:PixelYDimension='3000'/>",
         R"(<rdf:Description rdf:about="uuid:faf5bdd5-ba3d-11da-ad31-d33d75182f1b" )" + tiffNs +
             R"( xmlns:exif="http://ns.adobe.com/exif/1.0/" xmlns:xmp="http://ns.adobe.com/xap/1.0/")"
             R"( xmlns:MicrosoftPhoto="http://ns.microsoft.com/photo/1.0/")"
             R"( xmlns:acme="http://acme.example/ns/1.0/" tiff:Orientation="1" xmp:Label="")"
             R"( MicrosoftPhoto:RatingPercent="0"   acme:Unheard="of")"
             "\n\t exif:PixelXDimension=\"300\" exif:PixelYDimension='200'/>",
         true},
        {"elements under a prefix of their own, a comment",
         "<rdf:Description rdf:about=\"\" xmlns:t=\"http://ns.adobe.com/tiff/1.0/\">\n"
         "  <!-- kept -->\n  <t:Orientation>8</t:Orientation>\n"
         "  <t:ImageWidth>4000</t:ImageWidth><t:ImageLength> 3000 </t:ImageLength>\n"
         " </rdf:Description>",
         "<rdf:Description rdf:about=\"\" xmlns:t=\"http://ns.adobe.com/tiff/1.0/\">\n"
         "  <!-- kept -->\n  <t:Orientation>1</t:Orientation>\n"
         "  <t:ImageWidth>300</t:ImageWidth><t:ImageLength>200</t:ImageLength>\n"
         " </rdf:Description>",
         true},
        {"the tiff prefix bound elsewhere: matched by namespace, added under a free prefix",
         R"(<rdf:Description rdf:about="" xmlns:tiff="http://acme.example/not-tiff/")"
         R"( tiff:ImageWidth="4000"/>)",
         R"(<rdf:Description rdf:about="" xmlns:tiff="http://acme.example/not-tiff/")"
         R"( tiff:ImageWidth="4000" xmlns:tiff1="http://ns.adobe.com/tiff/1.0/")"
         R"( tiff1:Orientation="1"/>)",
         true},
        {"added beside properties in element form, its namespace declared",
         R"(<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">)"
         "<dc:format>image/jpeg</dc:format></rdf:Description>",
         R"(<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" )" + tiffNs +
             R"( tiff:Orientation="1"><dc:format>image/jpeg</dc:format></rdf:Description>)",
         true},
        {"nothing added to a photo that was not turned",
         R"(<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">)"
         "<dc:format>image/jpeg</dc:format></rdf:Description>",
         R"(<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">)"
         "<dc:format>image/jpeg</dc:format></rdf:Description>",
         false},
        {"thumbnails of the unmarked photo removed with their line",
         R"(<rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/")"
         R"( xmlns:xmpGImg="http://ns.adobe.com/xap/1.0/g/img/">)"
         "\n  <xmp:Rating>3</xmp:Rating>\n  <xmp:Thumbnails>\n   <rdf:Alt>\n"
         "    <rdf:li rdf:parseType=\"Resource\">\n"
         "     <xmpGImg:format>JPEG</xmpGImg:format>\n"
         "     <xmpGImg:image>/9j/4AAQSkZJRg</xmpGImg:image>\n"
         "    </rdf:li>\n   </rdf:Alt>\n  </xmp:Thumbnails>\n </rdf:Description>",
         R"(<rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/")"
         R"( xmlns:xmpGImg="http://ns.adobe.com/xap/1.0/g/img/">)"
         "\n  <xmp:Rating>3</xmp:Rating>\n </rdf:Description>",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each fragment is wrapped in head and tail, and 300 and 200 are the strings written into
        // the width and height properties.
        const auto edited = xmp::forCopy(head + c.packet + tail, {"300", "200", c.addOrientation});
        ASSERT_TRUE(edited);
        EXPECT_EQ(edited->packet, head + c.expected + tail);
        // changed is true exactly when the text differs, so the fifth case must report false and
        // the thumbnail case, which only removes, true.
        EXPECT_EQ(edited->changed, c.packet != c.expected);
        EXPECT_TRUE(parses(edited->packet));
    }
}

// The xpacket wrapper holds 100 spaces of padding between two line breaks. The packet's length
// must not change, so the added orientation attribute, with any declaration it needs, is expected
// to take its bytes from that padding.
TEST(XmpText, WhatAnEditAddsComesOutOfThePacketsPadding) {
    const std::string padding = "\n" + std::string(100, ' ') + "\n";
    const std::string packet = R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>)" + head +
                               R"(<rdf:Description rdf:about=""/>)" + tail + padding +
                               R"(<?xpacket end="w"?>)";
    const auto edited = xmp::forCopy(packet, {"300", "200", true});
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->packet.size(), packet.size());
    // The Description element closes itself, so the new attribute is expected just before its
    // "/>".
    EXPECT_NE(edited->packet.find(R"( tiff:Orientation="1"/>)"), std::string::npos);
    EXPECT_TRUE(parses(edited->packet));
}

// Encodes bytes with GLib's base64 and frees GLib's buffer through the unique_ptr. When wrapped,
// the text is cut into lines of 76 characters joined by line breaks, with none before the first or
// after the last, so 200 characters become lines of 76, 76 and 48. Unwrapped, it stays one line.
std::string base64(const std::string& bytes, bool wrapped) {
    const std::unique_ptr<gchar, decltype(&g_free)> text(
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), &g_free);
    const std::string_view all(text.get());
    std::string out;
    for (std::size_t at = 0; at < all.size(); at += 76) {
        out += at > 0 && wrapped ? "\n" : "";
        out += all.substr(at, 76);
    }
    return out;
}

// The expected result is the kept pieces alone, so each removal must take exactly its piece,
// leading line break and indent included. Removed are base64 pictures written by writeFlat: as an
// attribute, as wrapped element text, as a list item broken by character references, as a
// resource's rdf:value along with its other field, and as CDATA. A container directory naming a
// second item goes too. A short base64 note is kept, so base64 alone is not expected to cause
// removal.
TEST(XmpText, PropertiesHoldingPicturesAndAContainerOfImagesNotCarriedAreRemoved) {
    test::TempDir dir;
    test::writeFlat(dir / "original.jpg", 64, 48, {40, 90, 160});
    test::writeFlat(dir / "depth.png", 32, 24, {128});
    const std::string jpeg = base64(test::fileBytes(dir / "original.jpg"), true);
    const std::string png = base64(test::fileBytes(dir / "depth.png"), false);
    // Each line break of the wrapped text becomes the reference &#10;, so the text reads as the
    // picture's base64 only once the reference is expanded.
    std::string escaped; // its lines broken by references to the line break
    for (const char c : jpeg) {
        escaped += c == '\n' ? "&#10;" : std::string(1, c);
    }
    // The packet in pieces, each kept or removed whole.
    const struct {
        std::string text;
        bool kept;
    } pieces[] = {
        {head + R"(<rdf:Description rdf:about="")"
                R"( xmlns:GImage="http://ns.google.com/photos/1.0/image/")"
                R"( xmlns:GDepth="http://ns.google.com/photos/1.0/depthmap/")"
                R"( xmlns:Container="http://ns.google.com/photos/1.0/container/")"
                R"( xmlns:Item="http://ns.google.com/photos/1.0/container/item/")"
                R"( xmlns:acme="http://acme.example/ns/1.0/")"
                R"( GImage:Mime="image/jpeg" GDepth:Format="RangeInverse")",
         true},
        {"\n   GDepth:Data=\"" + png + "\"", false},
        // Base64 that is not a picture.
        {R"( acme:Note="aGVsbG8gd29ybGQ=">)", true},
        {"\n  <GImage:Data>\n" + jpeg + "\n  </GImage:Data>", false},
        {"\n  <acme:Shots><rdf:Seq><rdf:li>first</rdf:li>", true},
        {"<rdf:li>" + escaped + "</rdf:li>", false},
        {"</rdf:Seq></acme:Shots>", true},
        {"\n  <acme:Cover rdf:parseType=\"Resource\"><rdf:value>" + png +
             "</rdf:value><acme:By>me</acme:By></acme:Cover>",
         false},
        {"\n  <acme:Raw><![CDATA[" + png + "]]></acme:Raw>", false},
        {"\n  <Container:Directory><rdf:Seq>"
         R"(<rdf:li rdf:parseType="Resource"><Container:Item Item:Mime="image/jpeg")"
         R"( Item:Semantic="Primary"/></rdf:li>)"
         R"(<rdf:li rdf:parseType="Resource"><Container:Item Item:Mime="image/jpeg")"
         R"( Item:Semantic="GainMap" Item:Length="1234"/></rdf:li>)"
         "</rdf:Seq></Container:Directory>",
         false},
        {"\n </rdf:Description>" + tail, true},
    };
    std::string packet;
    std::string expected;
    for (const auto& piece : pieces) {
        packet += piece.text;
        expected += piece.kept ? piece.text : "";
    }
    // The input must parse first, so no removal can be put down to a malformed packet.
    ASSERT_TRUE(parses(packet));
    // With a default-constructed argument the expected output gains nothing, leaving removal as
    // the only edit.
    const auto edited = xmp::forCopy(packet, {});
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->packet, expected);
    // The properties left on the Description are GImage:Mime, GDepth:Format, acme:Note, and
    // acme:Shots with its first item.
    EXPECT_EQ(edited->propertiesLeft, 4u); // Mime, Format, Note, Shots
    EXPECT_TRUE(parses(edited->packet));

    // A directory of the photo alone describes what the copy carries.
    const std::string primaryOnly =
        head +
        R"(<rdf:Description rdf:about="")"
        R"( xmlns:Container="http://ns.google.com/photos/1.0/container/")"
        R"( xmlns:Item="http://ns.google.com/photos/1.0/container/item/">)"
        R"(<Container:Directory><rdf:Seq><rdf:li rdf:parseType="Resource">)"
        R"(<Container:Item Item:Mime="image/jpeg" Item:Semantic="Primary"/>)"
        "</rdf:li></rdf:Seq></Container:Directory></rdf:Description>" +
        tail;
    // A directory naming only the primary item is expected to stay, so the packet is reported
    // unchanged.
    EXPECT_FALSE(xmp::forCopy(primaryOnly, {})->changed);
}

// The same property is written once as an attribute under prefix n and once as an element under
// prefix xmpNote. property and withProperty must therefore find it by namespace URI, not by
// prefix, and under another URI it is not found. A value of ABCD must read back, and nullopt must
// remove the name from the text entirely.
TEST(XmpText, ReadsSetsAndRemovesOneProperty) {
    const std::string uri = "http://ns.adobe.com/xmp/note/";
    const std::string attribute =
        head + R"(<rdf:Description xmlns:n=")" + uri + R"(" n:HasExtendedXMP="0123"/>)" + tail;
    const std::string element = head + R"(<rdf:Description xmlns:xmpNote=")" + uri +
                                R"("><xmpNote:HasExtendedXMP>0123</xmpNote:HasExtendedXMP>)"
                                R"(</rdf:Description>)" +
                                tail;
    for (const std::string* packet : {&attribute, &element}) {
        EXPECT_EQ(xmp::property(*packet, uri, "HasExtendedXMP"), "0123");
        EXPECT_FALSE(xmp::property(*packet, "http://other/", "HasExtendedXMP"));
        const auto set = xmp::withProperty(*packet, uri, "HasExtendedXMP", "ABCD");
        ASSERT_TRUE(set);
        EXPECT_EQ(xmp::property(*set, uri, "HasExtendedXMP"), "ABCD");
        const auto removed = xmp::withProperty(*packet, uri, "HasExtendedXMP", std::nullopt);
        ASSERT_TRUE(removed);
        EXPECT_EQ(removed->find("HasExtendedXMP"), std::string::npos);
    }
}

// forCopy and withProperty are expected to return a packet exactly for the cases marked well
// formed, and a doctype is refused. property never finds b in namespace u. withUprightOrientation
// has no failure result, so it must return every packet unchanged.
TEST(XmpText, HostilePacketsEndWithoutHarm) {
    const std::size_t big = 10'000'000;
    std::string deep;
    for (int i = 0; i < 200'000; ++i) {
        // 200,000 nested elements each declare one of 50 prefixes in turn, giving a deep tree with
        // repeated declarations; closed adds the 200,000 matching end tags.
        deep += "<a:b xmlns:p" + std::to_string(i % 50) + "=\"u\">";
    }
    std::string closed = deep;
    for (int i = 0; i < 200'000; ++i) {
        closed += "</a:b>";
    }
    const struct {
        const char* what;
        std::string packet;
        bool wellFormed;
    } cases[] = {
        {"unbalanced", head + "<rdf:Description><a:b></rdf:Description>" + tail, false},
        {"an end tag alone", "</a:b>" + head + tail, false},
        {"deep nesting, left open", head + deep + tail, false},
        {"deep nesting, closed", head + closed + tail, true},
        {"a 10 MB attribute",
         head + R"(<rdf:Description a:b=")" + std::string(big, 'A') + R"("/>)" + tail, true},
        {"a 10 MB attribute without its end",
         head + R"(<rdf:Description a:b=")" + std::string(big, 'A'), false},
        {"a 10 MB value of references",
         head + R"(<rdf:Description a:b=")" + std::string(big, '&') + R"("/>)" + tail, true},
        {"markup that never ends", std::string(big / 4, '<') + "<!--<?<![CDATA[", false},
        {"a doctype", "<!DOCTYPE x [<!ENTITY e 'v'>]>" + head + tail, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(xmp::forCopy(c.packet, {"1", "1", true}).has_value(), c.wellFormed);
        EXPECT_EQ(xmp::withProperty(c.packet, "u", "b", "v").has_value(), c.wellFormed);
        EXPECT_FALSE(xmp::property(c.packet, "u", "b"));
        EXPECT_EQ(xmp::withUprightOrientation(c.packet), c.packet);
    }
}

} // namespace
} // namespace orvane
