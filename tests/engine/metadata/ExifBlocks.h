#pragma once

// EXIF blocks built by hand for the tests of pictures in them: a block in either byte order with
// a maker note of pieces laid out where a camera might put them, and the cases to try.
#include "engine/codecs/Vips.h"
#include "engine/mark/Mark.h"
#include "engine/metadata/ExifInPlace.h"
#include "engine/metadata/ExifPictures.h"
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

using Bytes = std::vector<std::uint8_t>;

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

inline void append(Bytes& to, const Bytes& b) {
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

inline std::size_t sizeOf(const Piece& p) {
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
inline Laid layOut(const Order& o, std::size_t at, std::size_t base,
                   const std::vector<Piece>& pieces) {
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
inline Built blockWith(const Order& o, const Order& own, const Note& note) {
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

inline Bytes encoded(const char* suffix) {
    ensureVipsStarted();
    void* data = nullptr;
    std::size_t size = 0;
    test::photoLike(48, 36).write_to_buffer(suffix, &data, &size);
    Bytes bytes(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    g_free(data);
    return bytes;
}

inline Bytes ascii(std::string_view s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// What every note holds besides its pictures, in rising tag order with `own`: values a copy
// must carry untouched, two of them neighbouring numbers that are no pointer.
inline std::vector<Field> withCommon(const Order& o, std::vector<Field> own) {
    const Bytes words = ascii("Orvane test camera");
    own.push_back({0x0001, shortType, 1, o.number(7, 2)});
    own.push_back({0x0002, asciiType, static_cast<std::uint32_t>(words.size()), words});
    own.push_back({0x0020, shortType, 1, o.number(4032, 2)});
    own.push_back({0x0021, shortType, 1, o.number(3024, 2)});
    std::sort(own.begin(), own.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
    return own;
}

inline Field number(const Order& o, std::uint16_t tag, std::uint32_t v) {
    return {tag, longType, 1, o.number(v, 4)};
}

inline Field pointer(std::uint16_t tag, int piece) {
    return {tag, longType, 1, {}, piece};
}

// 36 bytes of uncompressed pixels: no signature says they are a picture.
inline Bytes strip() {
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

inline std::vector<Case> cases() {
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
inline Bytes expected(const Built& built, const Note& note, const Case& c) {
    Bytes out = built.block;
    for (const std::size_t piece : c.blanked) {
        const auto at = out.begin() + static_cast<std::ptrdiff_t>(built.note.at[piece]);
        std::fill_n(at, sizeOf(note.pieces[piece]), 0);
    }
    for (const auto& [piece, zeroedTag] : c.zeroed) {
        const auto& fields = note.pieces[piece].fields;
        const auto index =
            std::find_if(fields.begin(), fields.end(),
                         [tag = zeroedTag](const Field& f) { return f.tag == tag; }) -
            fields.begin();
        const auto at =
            out.begin() + static_cast<std::ptrdiff_t>(built.note.at[piece] + 2 + 12 * index + 8);
        std::fill_n(at, 4, 0);
    }
    return out;
}

} // namespace orvane::exif
