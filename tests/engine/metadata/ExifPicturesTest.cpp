// Pictures in a copy's EXIF block, on blocks built by hand: whatever holds a picture of the
// photo (a maker note's preview of any kind, a directory of uncompressed strips, a pointer to
// a preview the copy does not carry) leaves no picture and no pointer to one, and every other
// byte stays where and as it was; in the block edited in place, in the blocks exiv2 builds, and
// whatever a crafted block claims.
#include "engine/metadata/ExifPictures.h"
#include "engine/codecs/Vips.h"
#include "engine/mark/Mark.h"
#include "engine/metadata/ExifInPlace.h"
#include "engine/metadata/Exiv2.h"
#include "engine/metadata/MetadataCopy.h"
#include "engine/metadata/Pictures.h"
#include "engine/stamping/Stamper.h"

#include "JpegHeaderFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

namespace orvane::exif {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Placement middle{0.5, 0.5, 1, 40, MarkColor::white};
constexpr std::uint16_t shortType = 3;
constexpr std::uint16_t longType = 4;
constexpr std::uint16_t asciiType = 2;
constexpr std::uint16_t undefinedType = 7;

struct Order {
    bool little = true;
    Bytes number(std::uint32_t v, std::size_t n) const {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) {
            b[little ? i : n - 1 - i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
        return b;
    }
    Bytes header() const {
        Bytes b = little ? Bytes{'I', 'I', 42, 0} : Bytes{'M', 'M', 0, 42};
        const Bytes first = number(8, 4);
        b.insert(b.end(), first.begin(), first.end());
        return b;
    }
};

void append(Bytes& to, const Bytes& b) {
    to.insert(to.end(), b.begin(), b.end());
}

// An entry of a directory written by hand: its value as stored, or a LONG saying where piece
// `piece` of the same layout lands, counted from the layout's base.
struct Field {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 1;
    Bytes value;
    int piece = -1;
};

// A directory (when it has fields, its larger values right after it, its next directory
// `next` when that names a piece) or plain bytes.
struct Piece {
    std::vector<Field> fields;
    Bytes bytes;
    int next = -1;
};

std::size_t sizeOf(const Piece& p) {
    if (p.fields.empty()) {
        return p.bytes.size();
    }
    std::size_t n = 2 + 12 * p.fields.size() + 4;
    for (const Field& f : p.fields) {
        n += f.piece < 0 && f.value.size() > 4 ? (f.value.size() + 1) / 2 * 2 : 0;
    }
    return n;
}

struct Laid {
    Bytes bytes;
    std::vector<std::size_t> at; // where each piece starts in the block
};

// The pieces one after another from `at` in the block, offsets counted from `base`.
Laid layOut(const Order& o, std::size_t at, std::size_t base, const std::vector<Piece>& pieces) {
    Laid laid;
    for (const Piece& p : pieces) {
        laid.at.push_back(at);
        at += sizeOf(p);
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        if (p.fields.empty()) {
            append(laid.bytes, p.bytes);
            continue;
        }
        Bytes values;
        const std::size_t valuesAt = laid.at[k] + 2 + 12 * p.fields.size() + 4;
        append(laid.bytes, o.number(static_cast<std::uint32_t>(p.fields.size()), 2));
        for (const Field& f : p.fields) {
            append(laid.bytes, o.number(f.tag, 2));
            append(laid.bytes, o.number(f.type, 2));
            append(laid.bytes, o.number(f.count, 4));
            Bytes v = f.piece >= 0
                          ? o.number(static_cast<std::uint32_t>(laid.at[f.piece] - base), 4)
                          : f.value;
            if (v.size() > 4) {
                append(laid.bytes,
                       o.number(static_cast<std::uint32_t>(valuesAt + values.size() - base), 4));
                append(values, v);
                values.resize((values.size() + 1) / 2 * 2);
            } else {
                v.resize(4);
                append(laid.bytes, v);
            }
        }
        append(laid.bytes,
               o.number(p.next < 0 ? 0 : static_cast<std::uint32_t>(laid.at[p.next] - base), 4));
        append(laid.bytes, values);
    }
    return laid;
}

// Where a maker note's offsets count from.
enum class Base { block, note, noteTiff /* the TIFF header its header ends in */ };

// A maker note: a header, then pieces, the first its directory.
struct Note {
    Bytes header;
    Base base = Base::block;
    std::vector<Piece> pieces;
};

struct Built {
    Bytes block;
    std::size_t noteAt = 0;
    Laid note;
    Bytes noteBytes;
};

// An EXIF block of IFD0, the Exif directory and `note` (written in `own` order) as its maker
// note, last in the block.
Built blockWith(const Order& o, const Order& own, const Note& note) {
    const Piece ifd0{{{0x8769, longType, 1, {}, 1}}, {}};
    Piece exif{{{0x927c, undefinedType, 0, {}, 2}}, {}};
    Built built;
    built.noteAt = 8 + sizeOf(ifd0) + sizeOf(exif);
    const std::size_t base = note.base == Base::noteTiff ? built.noteAt + note.header.size() - 8
                             : note.base == Base::note   ? built.noteAt
                                                         : 0;
    built.note = layOut(own, built.noteAt + note.header.size(), base, note.pieces);
    built.noteBytes = note.header;
    append(built.noteBytes, built.note.bytes);
    exif.fields[0].count = static_cast<std::uint32_t>(built.noteBytes.size());
    built.block = o.header();
    append(built.block, layOut(o, 8, 0, {ifd0, exif, Piece{{}, built.noteBytes}}).bytes);
    return built;
}

Bytes encoded(const char* suffix) {
    ensureVipsStarted();
    void* data = nullptr;
    std::size_t size = 0;
    test::photoLike(48, 36).write_to_buffer(suffix, &data, &size);
    Bytes bytes(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    g_free(data);
    return bytes;
}

Bytes ascii(std::string_view s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// What every note holds besides its pictures, in rising tag order with `own`: values a copy
// must carry untouched, two of them neighbouring numbers that are no pointer.
std::vector<Field> withCommon(const Order& o, std::vector<Field> own) {
    const Bytes words = ascii("Orvane test camera");
    own.push_back({0x0001, shortType, 1, o.number(7, 2)});
    own.push_back({0x0002, asciiType, static_cast<std::uint32_t>(words.size()), words});
    own.push_back({0x0020, shortType, 1, o.number(4032, 2)});
    own.push_back({0x0021, shortType, 1, o.number(3024, 2)});
    std::sort(own.begin(), own.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
    return own;
}

Field number(const Order& o, std::uint16_t tag, std::uint32_t v) {
    return {tag, longType, 1, o.number(v, 4)};
}

Field pointer(std::uint16_t tag, int piece) {
    return {tag, longType, 1, {}, piece};
}

// 36 bytes of uncompressed pixels: no signature says they are a picture.
Bytes strip() {
    Bytes b(36);
    for (std::size_t i = 0; i < b.size(); ++i) {
        b[i] = static_cast<std::uint8_t>(40 + 5 * i);
    }
    return b;
}

struct Case {
    const char* name;
    std::function<Note(const Order&)> note;                    // in the note's own order
    std::vector<std::pair<std::size_t, std::uint16_t>> zeroed; // (piece, tag) set to 0
    std::vector<std::size_t> blanked;                          // pieces blanked whole
    bool otherOrder = false; // the note is written in the byte order the block does not use
};

std::vector<Case> cases() {
    static const Bytes jpeg = encoded(".jpg");
    static const Bytes png = encoded(".png");
    return {
        {"a JPEG preview, offsets from the note's start",
         [](const Order& o) {
             return Note{
                 {'O', 'R', 'V', 'A', 'N', 'E', 0, 0},
                 Base::note,
                 {{withCommon(o, {pointer(0x0201, 1),
                                  number(o, 0x0202, static_cast<std::uint32_t>(jpeg.size()))}),
                   {}},
                  {{}, jpeg},
                  {{}, {9, 8, 7, 6}}}};
         },
         {{0, 0x0201}, {0, 0x0202}},
         {1}},
        {"a PNG, its length before its offset and a large number after it",
         [](const Order& o) {
             return Note{{},
                         Base::block,
                         {{withCommon(o, {number(o, 0x0003, static_cast<std::uint32_t>(png.size())),
                                          pointer(0x0004, 1), number(o, 0x0005, 0x12345)}),
                           {}},
                          {{}, png}}};
         },
         {{0, 0x0003}, {0, 0x0004}},
         {1}},
        {"a JPEG cut off by the block's end",
         [](const Order& o) {
             return Note{
                 {},
                 Base::block,
                 {{withCommon(o, {pointer(0x0088, 1),
                                  number(o, 0x0089, static_cast<std::uint32_t>(jpeg.size()))}),
                   {}},
                  {{}, Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)}}};
         },
         {{0, 0x0088}, {0, 0x0089}},
         {1}},
        {"a TIFF of strips after a header of the note's own",
         [](const Order& o) {
             Bytes header{'O', 'R', 'V', 'T', 'I', 'F', 'F', 0};
             append(header, o.header());
             return Note{header,
                         Base::noteTiff,
                         {{withCommon(o, {number(o, 0x0100, 4), number(o, 0x0101, 3),
                                          pointer(0x0111, 1), number(o, 0x0117, 36)}),
                           {}},
                          {{}, strip()}}};
         },
         {{0, 0x0111}, {0, 0x0117}},
         {1},
         true},
        {"a preview directory of uncompressed strips",
         [](const Order& o) {
             return Note{{},
                         Base::block,
                         {{withCommon(o, {pointer(0x0011, 1)}), {}},
                          {{{0x0100, shortType, 1, o.number(4, 2)},
                            {0x0101, shortType, 1, o.number(3, 2)},
                            {0x0103, shortType, 1, o.number(1, 2)},
                            pointer(0x0111, 2),
                            {0x0115, shortType, 1, o.number(3, 2)},
                            number(o, 0x0117, 36)},
                           {}},
                          {{}, strip()}}};
         },
         {{1, 0x0111}, {1, 0x0117}},
         {2}},
        {"a preview the source kept after its image",
         [](const Order& o) {
             return Note{{},
                         Base::block,
                         {{withCommon(o, {number(o, 0x0030, 500), number(o, 0x0031, 4'000'000),
                                          number(o, 0x0088, 3'000'000), number(o, 0x0089, 50'000)}),
                           {}}}};
         },
         {{0, 0x0088}, {0, 0x0089}},
         {}},
        {"a header of the note's own that ends in a TIFF header, and no picture",
         [](const Order& o) {
             Bytes header{'O', 'R', 'V', 'T', 'I', 'F', 'F', 0};
             append(header, o.header());
             return Note{
                 header, Base::noteTiff, {{withCommon(o, {number(o, 0x0010, 123'456)}), {}}}};
         },
         {},
         {}},
    };
}

// The block as it must come out: the pictures blanked, the pointers to them zeroed, nothing
// else changed.
Bytes expected(const Built& built, const Note& note, const Case& c) {
    Bytes out = built.block;
    for (const std::size_t piece : c.blanked) {
        const auto at = out.begin() + static_cast<std::ptrdiff_t>(built.note.at[piece]);
        std::fill_n(at, sizeOf(note.pieces[piece]), 0);
    }
    for (const auto& [piece, tag] : c.zeroed) {
        const auto& fields = note.pieces[piece].fields;
        const auto index = std::find_if(fields.begin(), fields.end(),
                                        [tag](const Field& f) { return f.tag == tag; }) -
                           fields.begin();
        const auto at =
            out.begin() + static_cast<std::ptrdiff_t>(built.note.at[piece] + 2 + 12 * index + 8);
        std::fill_n(at, 4, 0);
    }
    return out;
}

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

std::string run(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    std::array<char, 4096> chunk{};
    std::size_t n = 0;
    while (pipe && (n = fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0) {
        output.append(chunk.data(), n);
    }
    return output;
}

// exiftool's warnings for each file, in one run.
std::map<fs::path, std::set<std::string>> warnings(const std::vector<fs::path>& files) {
    std::string command = "exiftool -validate -warning -a -s -s -s";
    for (const fs::path& file : files) {
        command += " '" + file.string() + "'";
    }
    std::map<fs::path, std::set<std::string>> out;
    std::istringstream lines(run(command + " 2>&1"));
    std::set<std::string>* current = files.size() == 1 ? &out[files[0]] : nullptr;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("======== ", 0) == 0) {
            current = &out[fs::path(line.substr(9))];
        } else if (current && line.find("image files read") == std::string::npos && line != "OK" &&
                   line.find("Warning") == std::string::npos) {
            current->insert(line);
        }
    }
    return out;
}

// The EXIF block of a JPEG file's header, from its TIFF header on.
Bytes exifIn(const Bytes& file) {
    for (std::size_t at = 2; at + 4 <= file.size() && file[at] == 0xff;) {
        const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
        if (file[at + 1] == 0xe1 && file[at + 4] == 'E') {
            return {file.begin() + static_cast<std::ptrdiff_t>(at + 10),
                    file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length)};
        }
        at += 2 + length;
    }
    return {};
}

Bytes exifOf(const fs::path& jpeg) {
    const std::string bytes = test::fileBytes(jpeg);
    return exifIn({bytes.begin(), bytes.end()});
}

TEST(ExifPictures, AStampedJpegCopyCarriesTheBlockWithoutPicturesOrNewWarnings) {
    test::TempDir dir;
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    const Order o{true};
    std::vector<fs::path> files;
    std::vector<Bytes> wanted;
    int i = 0;
    for (const Case& c : cases()) {
        const Order own{o.little != c.otherOrder};
        const Note note = c.note(own);
        const Built built = blockWith(o, own, note);
        const fs::path photo = dir / ("photo" + std::to_string(i) + ".jpg");
        const fs::path copy = dir / ("copy" + std::to_string(i++) + ".jpg");
        test::writeFlat(photo, 120, 80, {40, 90, 160});
        rewriteHeader(photo, {segment(0xe1, {"Exif\0\0", 6}, built.block)});
        stamping::stamp({.photo = photo, .output = copy, .placement = middle}, mark);
        files.insert(files.end(), {photo, copy});
        wanted.push_back(expected(built, note, c));
    }
    const auto found = warnings(files);
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        SCOPED_TRACE(cases()[k].name);
        const fs::path& photo = files[2 * k];
        const fs::path& copy = files[2 * k + 1];
        EXPECT_EQ(exifOf(copy), wanted[k]);
        for (const std::string& warning : found.at(copy)) {
            EXPECT_TRUE(found.at(photo).contains(warning)) << "new warning: " << warning;
        }
    }
}

// A photo of `format` whose EXIF has `noteBytes` as its maker note (and a thumbnail, for a
// JPEG), through exiv2.
fs::path photoWithNote(const fs::path& file, const Bytes& noteBytes) {
    test::writeFlat(file, 120, 80, {40, 90, 160});
    ensureExiv2Started();
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Software"] = "Orvane tests";
    Exiv2::DataValue value(Exiv2::undefined);
    value.read(noteBytes.data(), static_cast<long>(noteBytes.size()));
    exif.add(Exiv2::ExifKey("Exif.Photo.MakerNote"), &value);
    if (file.extension() == ".jpg") {
        const std::string old = test::fileBytes(file);
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(old.data()),
                                                static_cast<long>(old.size()));
    }
    image->writeMetadata();
    return file;
}

bool contains(const Bytes& in, const Bytes& part) {
    return std::search(in.begin(), in.end(), part.begin(), part.end()) != in.end();
}

TEST(ExifPictures, BlocksExiv2BuildsHoldNoPictureButTheCopysThumbnail) {
    test::TempDir dir;
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    const Bytes thumbnail = [&] {
        test::writeFlat(dir / "fresh.jpg", 16, 12, {255, 255, 255});
        const std::string s = test::fileBytes(dir / "fresh.jpg");
        return Bytes(s.begin(), s.end());
    }();
    test::writeFlat(dir / "pixels.jpg", 120, 80, {40, 90, 160});
    const std::string pixels = test::fileBytes(dir / "pixels.jpg");
    int i = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Order o{true};
        const Order own{o.little != c.otherOrder};
        const Note note = c.note(own);
        const Built built = blockWith(o, own, note);
        // A note whose offsets count from itself survives exiv2 placing it elsewhere, and comes
        // out as it would in place.
        const Bytes wanted = expected(built, note, c);
        const Bytes wantedNote(wanted.begin() + static_cast<std::ptrdiff_t>(built.noteAt),
                               wanted.end());
        for (const char* extension : {".png", ".tif", ".jpg"}) {
            SCOPED_TRACE(extension);
            const fs::path photo =
                photoWithNote(dir / ("photo" + std::to_string(i++) + extension), built.noteBytes);
            MetadataCopy metadata = MetadataCopy::read(photo);
            metadata.makeUpright({120, 80}, false);
            const Bytes block = metadata.exifBlock();
            EXPECT_TRUE(pictures::find(block, 8).empty());
            // The JPEG file exiv2 writes, with the copy's thumbnail where the photo had one.
            const auto file = metadata.embeddedInJpeg(
                {reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size()}, "",
                thumbnail);
            const Bytes tiff = exifIn(file.head);
            const auto found = pictures::find(tiff, 8);
            if (metadata.hadThumbnail()) {
                // (A picture that ends in the block's last bytes is found to its end.)
                ASSERT_EQ(found.size(), 1u);
                EXPECT_EQ(std::search(tiff.begin(), tiff.end(), thumbnail.begin(), thumbnail.end()),
                          tiff.begin() + static_cast<std::ptrdiff_t>(found[0].at));
            } else {
                EXPECT_TRUE(found.empty());
            }
            if (note.base != Base::block) {
                EXPECT_TRUE(contains(block, wantedNote));
                EXPECT_TRUE(contains(tiff, wantedNote));
            }
        }
    }
}

// A block of the header and `pieces` from 8.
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
