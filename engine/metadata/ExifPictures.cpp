#include "engine/metadata/ExifPictures.h"

#include "engine/metadata/Pictures.h"
#include "engine/metadata/TiffDirectories.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace orvane::exif {

namespace {

using tiff::Block;
using tiff::Directory;
using tiff::Entry;

constexpr std::uint16_t exifPointerTag = 0x8769;
constexpr std::uint16_t gpsPointerTag = 0x8825;
constexpr std::uint16_t interopPointerTag = 0xa005;
constexpr std::uint16_t subDirectoriesTag = 0x014a;
constexpr std::uint16_t makerNoteTag = 0x927c;
constexpr std::uint16_t widthTag = 0x0100;
constexpr std::uint16_t heightTag = 0x0101;
constexpr std::uint16_t jpegOffsetTag = 0x0201;
constexpr std::uint16_t jpegLengthTag = 0x0202;
// The offsets and lengths of a directory's picture data: strips, tiles, a JPEG stream.
constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 3> dataTags{
    {{0x0111, 0x0117}, {0x0144, 0x0145}, {jpegOffsetTag, jpegLengthTag}}};

constexpr std::size_t headerSize = 8;
constexpr std::size_t maxDirectories = 256;
constexpr std::size_t maxPointers = 32; // values of one entry followed as directories
constexpr std::size_t maxMakerEntries = 512;
// The longest header a maker note has before its first directory.
constexpr std::size_t makerHeaderRoom = 32;
constexpr int maxDepth = 8;
// An EXIF block in a JPEG segment is shorter than this, so a target this far from its header
// lay outside the source's block: in its image data, or after it.
constexpr std::uint64_t segmentReach = 65536;

bool isTiffHeader(const std::uint8_t* p) {
    return std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0;
}

struct Walked {
    Directory directory;
    bool little = true;
    std::size_t base = 0; // where the directory's offsets count from
    bool makerNote = false;
};

// The number of entries of a directory that nothing vouches for at `at`, ending by `limit`; 0
// when none stands there. Every entry must be of a type TIFF defines with a value no larger than
// the block, and the tags must mostly rise, as every maker note writes them (some older ones
// repeat or misplace a few). Binary data seldom passes, so a note's directory is found by its
// structure, whoever wrote it.
std::size_t plausible(const Block& b, std::uint64_t at, std::uint64_t limit) {
    if (at < headerSize || !b.fits(at, 2)) {
        return 0;
    }
    const std::size_t n = b.read(at, 2);
    if (n == 0 || n > maxMakerEntries || at + 2 + 12 * n > limit || !b.fits(at + 2, 12 * n)) {
        return 0;
    }
    std::size_t falls = 0;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t e = at + 2 + 12 * i;
        const std::uint32_t tag = b.read(e, 2);
        const std::size_t unit = tiff::typeSize(static_cast<std::uint16_t>(b.read(e + 2, 2)));
        if (unit == 0 || std::uint64_t{unit} * b.read(e + 4, 4) > b.size()) {
            return 0;
        }
        falls += i > 0 && tag <= previous;
        previous = tag;
    }
    return 3 * falls <= n - 1 ? n : 0;
}

// Where a maker note's offsets count from: its own start when that puts more of its larger
// values inside it, clear of the directory's entries, than counting from the block's header
// does.
std::size_t makerBase(const Block& b, std::size_t at, std::size_t noteAt, std::size_t noteEnd) {
    const std::size_t n = b.read(at, 2);
    const std::uint64_t entriesEnd = at + 2 + 12 * n;
    const auto inside = [&](std::uint64_t start, std::uint64_t bytes) {
        return start >= noteAt && start + bytes <= noteEnd &&
               (start + bytes <= at || start >= entriesEnd);
    };
    int fromBlock = 0;
    int fromNote = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t e = at + 2 + 12 * i;
        const std::uint64_t bytes =
            std::uint64_t{tiff::typeSize(static_cast<std::uint16_t>(b.read(e + 2, 2)))} *
            b.read(e + 4, 4);
        if (bytes <= 4) {
            continue;
        }
        const std::uint64_t pointer = b.read(e + 8, 4);
        fromBlock += inside(pointer, bytes);
        fromNote += inside(noteAt + pointer, bytes);
    }
    return fromNote > fromBlock ? noteAt : 0;
}

// Every directory reachable in the block, each once, within fixed bounds: the main chain, the
// directories it points to, and the maker note's.
class Walker {
public:
    explicit Walker(std::vector<std::uint8_t>& bytes)
        : little_(bytes, true)
        , big_(bytes, false)
        , steps_(16 * bytes.size() + 65536) {}

    Block& view(bool little) { return little ? little_ : big_; }

    void walk() {
        if (little_.size() < headerSize || !isTiffHeader(little_.at(0))) {
            return;
        }
        const bool little = *little_.at(0) == 'I';
        std::uint64_t at = view(little).read(4, 4);
        while (at != 0) {
            const auto index = visit(little, at, 0, false, 0, little_.size());
            if (!index) {
                break;
            }
            chain.push_back(*index);
            at = view(little).read(walked[*index].directory.nextAt, 4);
        }
    }

    std::vector<Walked> walked;
    std::vector<std::size_t> chain; // the main directories in their order: IFD0, IFD1...

private:
    std::optional<std::size_t> visit(bool little, std::uint64_t at, std::size_t base,
                                     bool makerNote, int depth, std::uint64_t limit) {
        const Block& b = view(little);
        if (depth > maxDepth || walked.size() >= maxDirectories || at >= b.size() ||
            visited_.contains(static_cast<std::size_t>(at)) || !take(maxMakerEntries)) {
            return std::nullopt;
        }
        if (makerNote && plausible(b, at, limit) == 0) {
            return std::nullopt;
        }
        auto d = tiff::directoryAt(b, static_cast<std::size_t>(at), base,
                                   makerNote ? maxMakerEntries : 1000);
        if (!d) {
            return std::nullopt;
        }
        visited_.insert(static_cast<std::size_t>(at));
        walked.push_back({std::move(*d), little, base, makerNote});
        const std::size_t index = walked.size() - 1;
        follow(index, depth);
        return index;
    }

    void follow(std::size_t index, int depth) {
        const Walked w = walked[index]; // the list grows below
        const Block& b = view(w.little);
        const auto each = [&](const Entry& e, bool makerNote) {
            for (std::size_t i = 0; i < std::min<std::size_t>(e.count, maxPointers); ++i) {
                if (const auto v = tiff::number(b, e, i)) {
                    visit(w.little, std::uint64_t{w.base} + *v, w.base, makerNote, depth + 1,
                          b.size());
                }
            }
        };
        for (const Entry& e : w.directory.entries) {
            const bool pointer = e.type == tiff::longType || e.type == tiff::ifdType;
            if (!w.makerNote) {
                if (pointer && (e.tag == exifPointerTag || e.tag == gpsPointerTag ||
                                e.tag == interopPointerTag || e.tag == subDirectoriesTag ||
                                e.type == tiff::ifdType)) {
                    each(e, false);
                } else if (e.tag == makerNoteTag && e.bytes() >= 14 && e.valueAt != 0) {
                    makerNote(w.little, e.valueAt, static_cast<std::size_t>(e.bytes()), depth + 1);
                }
            } else if (e.type == tiff::ifdType || (e.type == tiff::longType && e.count == 1)) {
                each(e, true); // a pointer when a directory stands where it points
            } else if (e.type == tiff::undefinedType && e.bytes() > 4 && e.valueAt != 0) {
                // Some notes keep a directory as a value of its own.
                visit(w.little, e.valueAt, w.base, true, depth + 1, e.valueAt + e.bytes());
            }
        }
    }

    // A maker note's first directory: after a header that ends in a TIFF header of the note's
    // own (its offsets then count from there), or else at the note's start or after a short
    // header, in either byte order.
    void makerNote(bool little, std::size_t at, std::size_t size, int depth) {
        const std::size_t end = at + size;
        for (std::size_t h = 0; h + 8 <= std::min(size, makerHeaderRoom + 8); ++h) {
            if (isTiffHeader(little_.at(at + h))) {
                const bool own = *little_.at(at + h) == 'I';
                const std::size_t base = at + h;
                if (visit(own, base + std::uint64_t{view(own).read(base + 4, 4)}, base, true, depth,
                          end)) {
                    return;
                }
            }
        }
        // Of the places a directory could start, the one with the most entries: a header's
        // last bytes may pass for a directory of one.
        std::size_t best = 0;
        std::size_t bestAt = 0;
        bool bestOrder = little;
        for (std::size_t h = 0; h <= makerHeaderRoom && h + 2 <= size; h += 2) {
            for (const bool order : {little, !little}) {
                if (!take(maxMakerEntries)) {
                    return;
                }
                if (const std::size_t n = plausible(view(order), at + h, end); n > best) {
                    best = n;
                    bestAt = at + h;
                    bestOrder = order;
                }
            }
        }
        if (best > 0) {
            visit(bestOrder, bestAt, makerBase(view(bestOrder), bestAt, at, end), true, depth, end);
        }
    }

    bool take(std::size_t n) {
        if (n > steps_) {
            steps_ = 0;
            return false;
        }
        steps_ -= n;
        return true;
    }

    Block little_;
    Block big_;
    std::set<std::size_t> visited_;
    std::size_t steps_; // work left, so that a crafted block costs no more than a few passes
};

struct Span {
    std::size_t at = 0;
    std::size_t end = 0;
};

// Whether a maker-note directory describes an image of its own, as a TIFF's first does: its
// strips or JPEG stream are then a picture whatever its tags mean elsewhere in the note.
bool describesImage(const Block& b, const Directory& d) {
    const Entry* width = tiff::find(d, widthTag);
    const Entry* height = tiff::find(d, heightTag);
    return width && height && tiff::number(b, *width).value_or(0) > 0 &&
           tiff::number(b, *height).value_or(0) > 0;
}

void zero(Block& b, const Entry& e) {
    if (e.valueAt != 0 && b.fits(e.valueAt, e.bytes())) {
        b.blank(e.valueAt, static_cast<std::size_t>(e.bytes()));
    }
}

// The picture data that directories name, with their offsets and lengths zeroed. False when
// the directories name more data ranges than the block has bytes, which only a crafted block
// does.
bool takeDirectoryData(Walker& walker, std::vector<Span>& spans, std::set<std::size_t>& zeroed) {
    std::size_t ranges = 0;
    for (const Walked& w : walker.walked) {
        Block& b = walker.view(w.little);
        if (w.makerNote && !describesImage(b, w.directory)) {
            continue; // its pairs are judged as pointers below
        }
        for (const auto& [offsetTag, lengthTag] : dataTags) {
            const Entry* offsets = tiff::find(w.directory, offsetTag);
            const Entry* lengths = tiff::find(w.directory, lengthTag);
            if (offsets && lengths) {
                const std::size_t n = std::min(offsets->count, lengths->count);
                ranges += n;
                if (ranges > b.size()) {
                    return false;
                }
                for (std::size_t i = 0; i < n; ++i) {
                    const auto offset = tiff::number(b, *offsets, i);
                    const auto length = tiff::number(b, *lengths, i);
                    if (!offset || !length || *length == 0) {
                        continue;
                    }
                    const std::uint64_t start =
                        std::max<std::uint64_t>(std::uint64_t{w.base} + *offset, headerSize);
                    const std::uint64_t end = std::uint64_t{w.base} + *offset + *length;
                    if (start < end && start < b.size()) {
                        spans.push_back(
                            {static_cast<std::size_t>(start),
                             static_cast<std::size_t>(std::min<std::uint64_t>(end, b.size()))});
                    }
                }
            }
            for (const Entry* e : {offsets, lengths}) {
                if (e) {
                    zero(b, *e);
                    zeroed.insert(e->at);
                }
            }
        }
    }
    return true;
}

// Where the run of zero bytes from each position ends, for telling whether a pointer's target
// holds nothing but a blanked picture and its padding.
std::vector<std::size_t> zeroRunEnds(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::size_t> ends(bytes.size() + 1, bytes.size());
    for (std::size_t i = bytes.size(); i-- > 0;) {
        ends[i] = bytes[i] == 0 ? ends[i + 1] : i;
    }
    return ends;
}

// Zeroes the offset and length pairs of maker-note directories that point at a blanked picture
// or far past the block's end. A pair is two SHORT or LONG entries of one value each:
//   - the standard pairs, or two entries whose tags follow each other (0x0088 and 0x0089), the
//     lower one the offset, whose target starts at least 64 KB from the header and past the
//     block's end, no longer than that offset: a picture the source kept after its own image;
//   - or the same entries either way round, whose target starts where a blanked picture began
//     and holds only zero bytes up to its end or the block's. Of two lengths that both fit,
//     the one ending nearest the picture's end is the pair's.
// The note's other values stay as they are.
void zeroDanglingPointers(Walker& walker, const std::vector<Span>& pictures,
                          const std::set<std::size_t>& zeroed, std::vector<std::uint8_t>& bytes) {
    std::vector<std::size_t> zeroEnds; // made when a pair first needs it
    const std::uint64_t size = bytes.size();
    for (const Walked& w : walker.walked) {
        if (!w.makerNote) {
            continue; // their only pointers to pictures are the standard pairs, zeroed already
        }
        Block& b = walker.view(w.little);
        std::map<std::uint16_t, std::pair<const Entry*, std::uint32_t>> numbers;
        for (const Entry& e : w.directory.entries) {
            if (e.count == 1 && (e.type == tiff::shortType || e.type == tiff::longType) &&
                !zeroed.contains(e.at)) {
                if (const auto v = tiff::number(b, e)) {
                    numbers.emplace(e.tag, std::pair{&e, *v});
                }
            }
        }
        struct Pair {
            const Entry* offset;
            const Entry* length;
            std::uint64_t miss; // bytes between the target's end and the picture's
        };
        std::map<std::size_t, Pair> pairs; // by the offset entry
        const auto consider = [&](std::uint16_t offsetTag, std::uint16_t lengthTag,
                                  bool offsetFirst) {
            const auto offset = numbers.find(offsetTag);
            const auto length = numbers.find(lengthTag);
            if (offset == numbers.end() || length == numbers.end() || offset->second.second == 0 ||
                length->second.second == 0) {
                return;
            }
            const std::uint64_t o = offset->second.second;
            const std::uint64_t l = length->second.second;
            const std::uint64_t start = w.base + o;
            std::optional<std::uint64_t> miss;
            const auto picture =
                std::lower_bound(pictures.begin(), pictures.end(), start,
                                 [](const Span& s, std::uint64_t at) { return s.at < at; });
            if (picture != pictures.end() && picture->at == start) {
                if (zeroEnds.empty()) {
                    zeroEnds = zeroRunEnds(bytes);
                }
                const std::uint64_t zeroEnd = zeroEnds[picture->at];
                if (start + l <= zeroEnd || zeroEnd == size) {
                    const std::uint64_t end = start + l;
                    miss = end > picture->end ? end - picture->end : picture->end - end;
                }
            } else if (offsetFirst && start >= std::max(size, segmentReach) && l <= o) {
                miss = 0;
            }
            const std::size_t key = offset->second.first->at;
            if (miss && (!pairs.contains(key) || *miss < pairs.at(key).miss)) {
                pairs[key] = {offset->second.first, length->second.first, *miss};
            }
        };
        for (const auto& [offsetTag, lengthTag] : dataTags) {
            consider(offsetTag, lengthTag, true);
        }
        for (const auto& [tag, value] : numbers) {
            if (tag < 0xffff && numbers.contains(static_cast<std::uint16_t>(tag + 1))) {
                consider(tag, static_cast<std::uint16_t>(tag + 1), true);
                consider(static_cast<std::uint16_t>(tag + 1), tag, false);
            }
        }
        for (const auto& [at, pair] : pairs) {
            zero(b, *pair.offset);
            zero(b, *pair.length);
        }
    }
}

// Spans sorted by their start, with those that overlap or touch joined.
std::vector<Span> joined(std::vector<Span> spans) {
    std::vector<Span> out;
    for (const Span& s : spans) {
        if (!out.empty() && s.at <= out.back().end) {
            out.back().end = std::max(out.back().end, s.end);
        } else {
            out.push_back(s);
        }
    }
    return out;
}

} // namespace

void blankPictures(std::vector<std::uint8_t>& tiff, std::span<const std::uint8_t> keep) {
    if (tiff.size() <= headerSize) {
        return;
    }
    Walker walker(tiff);
    walker.walk();

    // The copy's own thumbnail, where the thumbnail directory says it stands.
    std::optional<Span> kept;
    const Entry* keptOffset = nullptr;
    const Entry* keptLength = nullptr;
    if (!keep.empty() && walker.chain.size() > 1) {
        const Walked& ifd1 = walker.walked[walker.chain[1]];
        const Block& b = walker.view(ifd1.little);
        keptOffset = tiff::find(ifd1.directory, jpegOffsetTag);
        keptLength = tiff::find(ifd1.directory, jpegLengthTag);
        const std::size_t at = keptOffset ? tiff::number(b, *keptOffset).value_or(0) : 0;
        const std::size_t size = keptLength ? tiff::number(b, *keptLength).value_or(0) : 0;
        if (size == keep.size() && at >= headerSize && b.fits(at, size) &&
            std::equal(keep.begin(), keep.end(), tiff.begin() + static_cast<std::ptrdiff_t>(at))) {
            kept = Span{at, at + size};
        }
    }

    std::vector<Span> spans;
    for (const pictures::Found& f : pictures::find(tiff, headerSize)) {
        spans.push_back({f.at, f.at + f.size});
    }
    std::set<std::size_t> zeroed;
    if (!takeDirectoryData(walker, spans, zeroed)) {
        std::fill(tiff.begin() + headerSize, tiff.end(), 0);
        return;
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.at < b.at; });
    for (const Span& s : joined(spans)) {
        std::fill(tiff.begin() + static_cast<std::ptrdiff_t>(s.at),
                  tiff.begin() + static_cast<std::ptrdiff_t>(s.end), 0);
    }
    zeroDanglingPointers(walker, spans, zeroed, tiff);
    // Zeros written next to other bytes may start what reads as a picture (a box size before
    // its type); whatever is found now goes too, and a block that keeps yielding more is
    // blanked past its header.
    for (int pass = 0;; ++pass) {
        const std::vector<pictures::Found> found = pictures::find(tiff, headerSize);
        if (found.empty()) {
            break;
        }
        if (pass == 3) {
            std::fill(tiff.begin() + headerSize, tiff.end(), 0);
            return;
        }
        for (const pictures::Found& f : found) {
            std::fill_n(tiff.begin() + static_cast<std::ptrdiff_t>(f.at), f.size, 0);
        }
    }

    if (kept) {
        std::copy(keep.begin(), keep.end(), tiff.begin() + static_cast<std::ptrdiff_t>(kept->at));
        Block& b = walker.view(walker.walked[walker.chain[1]].little);
        tiff::setNumber(b, keptOffset, static_cast<std::uint32_t>(kept->at));
        tiff::setNumber(b, keptLength, static_cast<std::uint32_t>(keep.size()));
    }
}

} // namespace orvane::exif
