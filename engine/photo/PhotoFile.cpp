#include "engine/photo/PhotoFile.h"

#include "engine/codecs/PhotoCodecs.h"
#include "engine/jpeg/Codec.h"
#include "engine/metadata/Exiv2.h"
#include "engine/metadata/MetadataCopy.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

namespace orvane::photo {

namespace fs = std::filesystem;

namespace {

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
std::optional<std::pair<std::uint64_t, std::uint64_t>> tiffSize(std::FILE* in) {
    unsigned char head[16];
    if (std::fseek(in, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, in) < 8) {
        return std::nullopt;
    }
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
    if (directory > static_cast<std::uint64_t>(LONG_MAX) ||
        std::fseek(in, static_cast<long>(directory), SEEK_SET) != 0 ||
        std::fread(countBytes, 1, countSize, in) != static_cast<std::size_t>(countSize)) {
        return std::nullopt;
    }
    // Real directories hold a few dozen entries; the two wanted come early, sorted by tag.
    const std::uint64_t entries = std::min<std::uint64_t>(read(countBytes, countSize), 4096);
    std::optional<std::uint64_t> width;
    std::optional<std::uint64_t> height;
    unsigned char entry[20];
    for (std::uint64_t i = 0; i < entries && !(width && height); ++i) {
        if (std::fread(entry, 1, entrySize, in) != static_cast<std::size_t>(entrySize)) {
            break;
        }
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
bool pngChunksFit(std::FILE* in) {
    if (std::fseek(in, 0, SEEK_END) != 0) {
        return false;
    }
    const long end = std::ftell(in);
    if (end < 0) {
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(end);
    std::uintmax_t at = 8; // after the signature
    unsigned char header[8];
    while (at + sizeof header <= size) {
        if (std::fseek(in, static_cast<long>(at), SEEK_SET) != 0 ||
            std::fread(header, 1, sizeof header, in) != sizeof header) {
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
std::optional<Decoder> signatureOf(std::FILE* in) {
    unsigned char head[12] = {};
    if (std::fread(head, 1, sizeof head, in) != sizeof head) {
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
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        return std::nullopt;
    }
    // The signature and the structure checks read one opened file.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"),
                                                             &std::fclose);
    if (!in) {
        return std::nullopt;
    }
    const auto decoder = signatureOf(in.get());
    if (!decoder) {
        return std::nullopt;
    }
    if (*decoder == Decoder::png && !pngChunksFit(in.get())) {
        return std::nullopt;
    }
    if (*decoder == Decoder::tiff) {
        if (const auto size = tiffSize(in.get());
            size &&
            !withinLimits(static_cast<int>(std::min<std::uint64_t>(size->first, INT_MAX)),
                          static_cast<int>(std::min<std::uint64_t>(size->second, INT_MAX)))) {
            return std::nullopt;
        }
    }
    Header header{*decoder, 0, 0, 1, {}};
    if (*decoder == Decoder::jpeg) {
        jpeg::Header read = jpeg::readHeader(in.get());
        header.width = read.width;
        header.height = read.height;
        header.exif = std::move(read.exif);
        header.orientation = orientationIn(header.exif);
    } else {
        codecs::StoredHeader read = codecs::photoCodecs().header(file, *decoder);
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
