#include "engine/metadata/Pictures.h"
#include "engine/codecs/Vips.h"

#include "support/PhotoFixtures.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace pictures = orvane::pictures;
using Bytes = std::vector<std::uint8_t>;
using pictures::Kind;

namespace {

Bytes encoded(const char* suffix) {
    orvane::ensureVipsStarted();
    void* data = nullptr;
    std::size_t size = 0;
    orvane::test::photoLike(40, 30).write_to_buffer(suffix, &data, &size);
    Bytes bytes(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    g_free(data);
    return bytes;
}

Bytes text(std::string_view s) {
    return {s.begin(), s.end()};
}

// The bytes of a literal, NULs included.
template <std::size_t N>
Bytes raw(const char (&s)[N]) {
    return Bytes(s, s + N - 1);
}

void put32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        b.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// Boxes of size and type, as ISO media and JPEG 2000 files are made.
Bytes boxes(const std::vector<std::pair<std::string, Bytes>>& list) {
    Bytes b;
    for (const auto& [type, body] : list) {
        put32(b, static_cast<std::uint32_t>(8 + body.size()));
        b.insert(b.end(), type.begin(), type.end());
        b.insert(b.end(), body.begin(), body.end());
    }
    return b;
}

// A one-pixel GIF: header, screen, a two-colour table, an image of one LZW sub-block, trailer.
Bytes gif() {
    Bytes b = text("GIF89a");
    const Bytes rest{1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255,  255,  255, 0x2c, 0,
                     0, 0, 0, 1, 0,    1, 0, 0, 2, 2, 0x44, 0x01, 0,   0x3b};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// A thermal camera's record file: "FFF", a creator, version 1.01, a directory of three
// records at 64, and raw readings with no signature.
Bytes thermalRecord() {
    Bytes b = text("FFF");
    b.resize(20, 0);
    for (const std::uint32_t v : {101u, 64u, 3u}) {
        put32(b, v);
    }
    b.resize(400, 0x5a);
    return b;
}

std::string base64(const Bytes& bytes, std::size_t lineLength) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        v |= n > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0;
        v |= n > 2 ? std::uint32_t{bytes[i + 2]} : 0;
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= n ? alphabet[(v >> (18 - 6 * k)) & 63] : '=';
            if (lineLength && ++column == lineLength) {
                out += '\n';
                column = 0;
            }
        }
    }
    return out;
}

// The picture between other bytes. Those after it are not text: printable ones would read as
// one more box of a box-structured file.
Bytes within(const Bytes& picture, std::size_t before = 37, std::size_t after = 23) {
    Bytes b(before, 0x41);
    b.insert(b.end(), picture.begin(), picture.end());
    b.insert(b.end(), after, 0x02);
    return b;
}

} // namespace

TEST(Pictures, FindsEachKindByWhatItIsWhereverItLies) {
    const std::string fileType{"heic\0\0\0\0mif1heic", 16};
    const struct {
        const char* name;
        Bytes picture;
        Kind kind;
    } cases[] = {
        {"jpeg", encoded(".jpg"), Kind::jpeg},
        {"png", encoded(".png"), Kind::png},
        {"webp", encoded(".webp"), Kind::webp},
        {"gif", gif(), Kind::gif},
        {"iso media",
         boxes({{"ftyp", text(fileType)}, {"meta", Bytes(30, 1)}, {"mdat", Bytes(99, 7)}}),
         Kind::isoMedia},
        {"jpeg 2000",
         boxes(
             {{"jP  ", {0x0d, 0x0a, 0x87, 0x0a}}, {"ftyp", text("jp2 ")}, {"jp2c", Bytes(50, 3)}}),
         Kind::jpeg2000},
        {"thermal record", thermalRecord(), Kind::thermal},
        {"jpeg xl",
         boxes(
             {{"JXL ", {0x0d, 0x0a, 0x87, 0x0a}}, {"ftyp", text("jxl ")}, {"jxlc", Bytes(50, 3)}}),
         Kind::jpegXl},
    };
    for (const auto& c : cases) {
        const auto found = pictures::find(within(c.picture, 37, 0));
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].at, 37u) << c.name;
        EXPECT_EQ(found[0].size, c.picture.size()) << c.name;
        EXPECT_EQ(found[0].kind, c.kind) << c.name;
        // A thermal record has no end of its own, so it never counts as whole.
        EXPECT_EQ(found[0].whole, c.kind != Kind::thermal) << c.name;

        // The first part of a picture split over several blocks is a picture too.
        if (c.kind == Kind::jpeg || c.kind == Kind::png) {
            const Bytes half(c.picture.begin(), c.picture.begin() + c.picture.size() / 2);
            const auto cut = pictures::find(within(half, 5, 0));
            ASSERT_EQ(cut.size(), 1u) << c.name;
            EXPECT_EQ(cut[0].at + cut[0].size, half.size() + 5) << c.name;
            EXPECT_FALSE(cut[0].whole) << c.name;
        }
    }
}

TEST(Pictures, ATiffCountsOnlyThePixelDataItsDirectoryNames) {
    const Bytes tiff = encoded(".tif");
    const auto found = pictures::find(within(tiff));
    ASSERT_FALSE(found.empty());
    for (const auto& f : found) {
        EXPECT_EQ(f.kind, Kind::tiff);
        EXPECT_GE(f.at, 37u + 8); // past its header
        EXPECT_LE(f.at + f.size, 37u + tiff.size());
    }

    // An EXIF-like block: a TIFF header and a directory of descriptive fields, no pixels.
    const Bytes exif = raw("II*\0\x08\0\0\0\x01\0\x0f\x01\x02\0\x04\0\0\0Cam\0\0\0\0\0");
    EXPECT_TRUE(pictures::find(exif).empty());
}

TEST(Pictures, SignaturesWithoutAPictureBehindThemAreNotPictures) {
    std::mt19937 random(7);
    Bytes noise(1 << 20);
    for (auto& byte : noise) {
        byte = static_cast<std::uint8_t>(random());
    }
    const Bytes cases[] = {
        noise,
        raw("\xff\xd8\xff\xe1\x00\x10 just some text after it, and \xff\xd8\xff no more"),
        raw("\x89PNG\r\n\x1a\n but no header chunk"),
        raw("\0\0\0\x10"
            "ftyp\x01\x02\x03\x04"),
        raw("GIF89a\0\0\0\0 no size"),
    };
    for (const Bytes& bytes : cases) {
        EXPECT_TRUE(pictures::find(bytes).empty()) << bytes.size();
    }
}

TEST(Pictures, ACraftedBlockCostsABoundedWalk) {
    // Stream starts that each walk far before failing; the search still ends, and what it could
    // not clear counts as a picture.
    Bytes crafted;
    for (int i = 0; i < 200000; ++i) {
        for (const int byte : {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x02}) {
            crafted.push_back(static_cast<std::uint8_t>(byte));
        }
    }
    const auto found = pictures::find(crafted);
    for (const auto& f : found) {
        EXPECT_LE(f.at + f.size, crafted.size());
    }
}

TEST(Pictures, Base64TextIsJudgedByWhatItDecodesTo) {
    const Bytes jpeg = encoded(".jpg");
    EXPECT_TRUE(pictures::base64HoldsPicture(base64(jpeg, 76)));
    EXPECT_TRUE(pictures::base64HoldsPicture(base64(encoded(".png"), 0)));
    EXPECT_FALSE(pictures::base64HoldsPicture(base64(text("a depth map's parameters"), 0)));
    EXPECT_FALSE(pictures::base64HoldsPicture("not base64: <rdf:li/>"));

    const auto decoded = pictures::fromBase64(base64(jpeg, 64), 1 << 20);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, jpeg);
    EXPECT_EQ(pictures::fromBase64("-_-_", 10), (Bytes{0xfb, 0xff, 0xbf}));
    EXPECT_EQ(pictures::fromBase64(base64(jpeg, 0), 10)->size(), 10u);
    EXPECT_FALSE(pictures::fromBase64("QUJD=QUJD", 10));
}
