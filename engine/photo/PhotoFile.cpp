#include "engine/photo/PhotoFile.h"

#include "engine/codecs/PhotoCodecs.h"
#include "engine/jpeg/Codec.h"
#include "engine/metadata/Exiv2.h"
#include "engine/metadata/MetadataCopy.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace orvane::photo {

namespace fs = std::filesystem;

namespace {

using Bytes = std::span<const std::uint8_t>;

// `count` bytes from `at` into `into`; false when the file ends before.
bool readAt(Bytes file, std::uint64_t at, unsigned char* into, std::size_t count) {
    if (at > file.size() || file.size() - at < count) {
        return false;
    }
    std::memcpy(into, file.data() + at, count);
    return true;
}

std::uint64_t number(const unsigned char* bytes, int size, bool bigEndian) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        value |= static_cast<std::uint64_t>(bytes[bigEndian ? i : size - 1 - i])
                 << (8 * (size - 1 - i));
    }
    return value;
}

// The size of a TIFF's first image, read from its first directory directly. libtiff loads the
// position of every strip along with the directory, which takes minutes for a file claiming
// millions of strips; the size alone says whether it may be opened at all. Nothing when the
// directory cannot be read this way (the decoder then decides).
std::optional<std::pair<std::uint64_t, std::uint64_t>> tiffSize(Bytes file) {
    unsigned char head[16] = {};
    if (file.size() < 8) {
        return std::nullopt;
    }
    std::memcpy(head, file.data(), std::min(file.size(), sizeof head));
    const bool bigEndian = head[0] == 'M';
    const auto read = [&](const unsigned char* at, int size) {
        return number(at, size, bigEndian);
    };
    const std::uint64_t version = read(head + 2, 2);
    const bool big = version == 43; // BigTIFF: 8-byte counts and offsets
    if ((head[0] != 'I' && head[0] != 'M') || head[1] != head[0] || (version != 42 && !big)) {
        return std::nullopt;
    }
    const std::uint64_t directory = big ? read(head + 8, 8) : read(head + 4, 4);
    const int countSize = big ? 8 : 2;
    const int entrySize = big ? 20 : 12;
    unsigned char countBytes[8];
    if (!readAt(file, directory, countBytes, static_cast<std::size_t>(countSize))) {
        return std::nullopt;
    }
    std::uint64_t at = directory + static_cast<std::uint64_t>(countSize);
    // Real directories hold a few dozen entries; the two wanted come early, sorted by tag.
    const std::uint64_t entries = std::min<std::uint64_t>(read(countBytes, countSize), 4096);
    std::optional<std::uint64_t> width;
    std::optional<std::uint64_t> height;
    unsigned char entry[20];
    for (std::uint64_t i = 0; i < entries && !(width && height); ++i) {
        if (!readAt(file, at, entry, static_cast<std::size_t>(entrySize))) {
            break;
        }
        at += static_cast<std::uint64_t>(entrySize);
        const std::uint64_t tag = read(entry, 2);
        const std::uint64_t type = read(entry + 2, 2);
        const unsigned char* value = entry + (big ? 12 : 8);
        std::optional<std::uint64_t> v;
        if (type == 3) { // SHORT
            v = read(value, 2);
        } else if (type == 4) { // LONG
            v = read(value, 4);
        } else if (type == 16 && big) { // LONG8
            v = read(value, 8);
        }
        if (tag == 256) {
            width = v;
        } else if (tag == 257) {
            height = v;
        }
    }
    if (!width || !height) {
        return std::nullopt;
    }
    return std::pair{*width, *height};
}

// Whether every chunk of a PNG before its image data fits in the file. The decoder reserves what
// a chunk declares before reading it, so a few bytes declaring a chunk of hundreds of megabytes
// would cost that much memory and time on every opening; no real file declares more than it has.
bool pngChunksFit(Bytes file) {
    const std::uint64_t size = file.size();
    std::uint64_t at = 8; // after the signature
    unsigned char header[8];
    while (at + sizeof header <= size) {
        if (!readAt(file, at, header, sizeof header)) {
            return false;
        }
        if (std::string_view(reinterpret_cast<const char*>(header) + 4, 4) == "IDAT") {
            return true; // from here on the decoder reads as it goes
        }
        const std::uint64_t length = number(header, 4, true);
        // Length, type, data and checksum.
        if (at + 12 + length > size) {
            return false;
        }
        at += 12 + length;
    }
    return true;
}

// The orientation an EXIF block gives; 1 when it says none or cannot be read.
int orientationIn(const std::vector<std::uint8_t>& exif) {
    if (exif.empty()) {
        return 1;
    }
    try {
        ensureExiv2Started();
        Exiv2::ExifData data;
        Exiv2::ExifParser::decode(data, exif.data(), static_cast<std::uint32_t>(exif.size()));
        return exifOrientation(data);
    } catch (const std::exception&) {
        return 1;
    }
}

// The decoder for the file's first bytes. Photos are told apart by their signatures here rather
// than by asking every decoder libvips has, so no other decoder's code ever looks at the file.
std::optional<Decoder> signatureOf(Bytes file) {
    unsigned char head[12] = {};
    if (!readAt(file, 0, head, sizeof head)) {
        return std::nullopt;
    }
    const auto starts = [&](std::string_view signature, std::size_t at = 0) {
        return std::string_view(reinterpret_cast<const char*>(head) + at, signature.size()) ==
               signature;
    };
    if (starts("\xFF\xD8\xFF")) {
        return Decoder::jpeg;
    }
    if (starts("\x89PNG\r\n\x1A\n")) {
        return Decoder::png;
    }
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4)) ||
        starts(std::string_view("II+\0", 4)) || starts(std::string_view("MM\0+", 4))) {
        return Decoder::tiff;
    }
    if (starts("ftyp", 4)) {
        // The brands of HEIF still images that libheif decodes.
        for (const std::string_view brand :
             {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1"}) {
            if (starts(brand, 8)) {
                return Decoder::heif;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<Header> readHeader(const fs::path& file) {
    // A FIFO or device named like a photo would block or never end; only regular files are read.
    const std::optional<PhotoBytes> bytes = PhotoBytes::map(file);
    return bytes ? readHeader(*bytes) : std::nullopt;
}

std::optional<Header> readHeader(const PhotoBytes& photo) {
    const Bytes file = photo.bytes();
    const auto decoder = signatureOf(file);
    if (!decoder) {
        return std::nullopt;
    }
    if (*decoder == Decoder::png && !pngChunksFit(file)) {
        return std::nullopt;
    }
    if (*decoder == Decoder::tiff) {
        if (const auto size = tiffSize(file);
            size &&
            !withinLimits(static_cast<int>(std::min<std::uint64_t>(size->first, INT_MAX)),
                          static_cast<int>(std::min<std::uint64_t>(size->second, INT_MAX)))) {
            return std::nullopt;
        }
    }
    Header header{*decoder, 0, 0, 1, {}};
    if (*decoder == Decoder::jpeg) {
        jpeg::Header read = jpeg::readHeader(file);
        header.width = read.width;
        header.height = read.height;
        header.exif = std::move(read.exif);
        header.orientation = orientationIn(header.exif);
    } else {
        codecs::StoredHeader read = codecs::photoCodecs().header(photo, *decoder);
        header.width = read.width;
        header.height = read.height;
        header.orientation = read.orientation;
        header.exif = std::move(read.exif);
    }
    if (!withinLimits(header.width, header.height)) {
        return std::nullopt;
    }
    return header;
}

} // namespace orvane::photo
