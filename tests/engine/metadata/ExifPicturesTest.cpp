// Pictures in a copy's EXIF block, on blocks built by hand: whatever holds a picture of the
// photo (a maker note's preview of any kind, a directory of uncompressed strips, a pointer to
// a preview the copy does not carry) leaves no picture and no pointer to one, and every other
// byte stays where and as it was; in the block edited in place, in the blocks exiv2 builds, and
// whatever a crafted block claims.
#include "ExifBlocks.h"

#include <gtest/gtest.h>

namespace orvane::exif {
namespace {

namespace fs = std::filesystem;

TEST(ExifPictures, AMakerNoteKeepsNoPictureAndNoPointerToOne) {
    for (const Case& c : cases()) {
        for (const Order o : {Order{true}, Order{false}}) {
            SCOPED_TRACE(std::string(c.name) + (o.little ? ", II" : ", MM"));
            const Order own{o.little != c.otherOrder};
            const Note note = c.note(own);
            const Built built = blockWith(o, own, note);
            Bytes tiff = built.block;
            ASSERT_TRUE(editInPlace(tiff, {1, 1, {}}));
            EXPECT_EQ(tiff, expected(built, note, c));
            EXPECT_TRUE(pictures::find(tiff, 8).empty());
        }
    }
}

Bytes blockOf(const std::vector<Piece>& pieces) {
    const Order o{true};
    Bytes b = o.header();
    append(b, layOut(o, 8, 0, pieces).bytes);
    return b;
}

TEST(ExifPictures, CraftedBlocksEndWithoutAPictureWhateverTheyClaim) {
    const Bytes jpeg = encoded(".jpg");
    const Order o{true};
    std::vector<std::pair<const char*, Bytes>> blocks{
        {"directories that point at each other and themselves",
         blockOf({{{{0x014a, 13, 1, {}, 0}, pointer(0x8769, 1)}, {}, 1},
                  {{{0x0112, shortType, 1, o.number(6, 2)}, pointer(0x8769, 0)}, {}, 0}})},
        {"counts and offsets past the end, and sums that overflow",
         blockOf({{{number(o, 0x0111, 0xfffffff0),
                    number(o, 0x0117, 0x20),
                    {0x0144, longType, 0x40000000, o.number(8, 4)},
                    number(o, 0x0145, 4),
                    number(o, 0x0201, 20),
                    number(o, 0x0202, 0xffffffff),
                    pointer(0x8769, 1)},
                   {}},
                  {{{0x927c, undefinedType, 0xffffffff, o.number(8, 4)}}, {}},
                  {{}, jpeg}})},
    };
    // Strips without end, all in one array, over a long chain of directories.
    std::vector<Piece> chain;
    for (int d = 0; d < 200; ++d) {
        chain.push_back(
            {{{0x0111, longType, 1000, o.number(8, 4)}, {0x0117, longType, 1000, o.number(8, 4)}},
             {},
             d + 1 < 200 ? d + 1 : -1});
    }
    chain.push_back({{}, Bytes(4000, 0x5a)});
    blocks.push_back({"strips without end over many directories", blockOf(chain)});
    // A maker note whose directory points at itself, with a preview in it.
    {
        const Note note{{},
                        Base::block,
                        {{withCommon(o, {pointer(0x0011, 0), pointer(0x0088, 1),
                                         number(o, 0x0089, 0xffffffff)}),
                          {}},
                         {{}, jpeg}}};
        blocks.push_back({"a maker note that points at itself", blockWith(o, o, note).block});
    }
    std::mt19937 random(25);
    for (const auto& [name, block] : blocks) {
        SCOPED_TRACE(name);
        for (int round = 0; round < 50; ++round) {
            Bytes tiff = block;
            for (int flips = round == 0 ? 0 : 1 + round % 8; flips > 0; --flips) {
                tiff[8 + random() % (tiff.size() - 8)] = static_cast<std::uint8_t>(random());
            }
            Bytes edited = tiff;
            blankPictures(tiff);
            EXPECT_EQ(tiff.size(), edited.size());
            EXPECT_TRUE(pictures::find(tiff, 8).empty());
            if (editInPlace(edited, {1, 1, {}})) {
                EXPECT_TRUE(pictures::find(edited, 8).empty());
            }
        }
    }
}

} // namespace
} // namespace orvane::exif
