/*
 * Builds malformed or oversized image files in memory, as byte strings, for tests of image
 * readers. PNGs are assembled from hand-made chunks. JPEGs come from libjpeg or libvips, and then
 * single bytes are overwritten or a segment is inserted. The TIFF's strips claim more bytes than
 * it holds, and the SVGs either expand enormously or reference a local file. putBigEndian and
 * putLittleEndian write integers byte by byte. markerAt finds a JPEG segment so that later
 * functions can patch bytes at a fixed offset inside it.
 */
#include "support/HostileFixtures.h"

#include "support/PhotoFixtures.h"

#include "engine/jpeg/Lib.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <stdexcept>
#include <vector>
#include <vips/vips8>
#include <zlib.h>

namespace orvane::test {

namespace {

// Appends the low `bytes` bytes of `value`, most significant first, so 0x0102 with 2 bytes gives
// 01 02. Any higher bytes are dropped.
void putBigEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// Appends the same bytes least significant first, so 0x0102 with 2 bytes gives 02 01.
void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// The frame headers libjpeg writes: baseline, extended, progressive, arithmetic.
constexpr std::initializer_list<unsigned char> frameMarkers = {0xc0, 0xc1, 0xc2, 0xc9};

// Where the `nth` segment (from 0) with one of `markers` starts in `jpeg`: walked segment by
// segment, over the coded data that follows each scan header.
std::size_t markerAt(const std::string& jpeg, std::initializer_list<unsigned char> markers,
                     int nth = 0) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(jpeg.at(at)); };
    // Starts at 2 to step over the two bytes that open every JPEG. It stops once fewer bytes
    // remain than a marker and a length need, and throws if the segment is never found.
    for (std::size_t at = 2; at + 4 <= jpeg.size();) {
        const unsigned char marker = byte(at + 1);
        // nth counts down only on a match, so an nth of 1 finds the second matching segment.
        if (std::find(markers.begin(), markers.end(), marker) != markers.end() && nth-- == 0) {
            return at;
        }
        // The length field counts itself and the data but not the two marker bytes. A segment at 2
        // with length 16 therefore moves on to 20.
        at += 2 + ((byte(at + 2) << 8) | byte(at + 3));
        // In the scan below, the `& 0xf8` test equals 0xd0 exactly for the restart markers d0 to
        // d7.
        if (marker == 0xda) {
            // Coded data ends at the first marker that is neither a stuffed zero nor a restart.
            while (at + 1 < jpeg.size() &&
                   !(byte(at) == 0xff && byte(at + 1) != 0 && (byte(at + 1) & 0xf8) != 0xd0)) {
                ++at;
            }
        }
    }
    throw std::logic_error("no such marker");
}

} // namespace

// The length field counts only the data, while zlib's CRC covers both type and data. An empty
// `data` gives a 12-byte chunk.
std::string pngChunk(const std::string& type, const std::string& data) {
    std::string chunk;
    putBigEndian(chunk, static_cast<std::uint32_t>(data.size()), 4);
    const std::string body = type + data;
    chunk += body;
    putBigEndian(chunk,
                 static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))),
                 4);
    return chunk;
}

std::string deflated(const std::string& bytes) {
    // compressBound leaves room for the worst case. The string is then cut to the size that
    // compress reports.
    uLongf packedSize = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()));
    packed.resize(packedSize);
    return packed;
}

// A 16×16 image at 8 bits per sample, with the colour type picked by the sample count of 1 to 4.
// Each row is a zero filter byte followed by 16 copies of `sample`. An RGB sample therefore gives
// 49-byte rows and 784 bytes before deflating. `chunks` goes between IHDR and IDAT.
std::string flatPng(const std::vector<std::uint8_t>& sample, const std::string& chunks) {
    constexpr std::uint32_t side = 16;
    static const char colourTypes[] = {0, 0, 4, 2, 6}; // by samples: grey, +alpha, RGB, +alpha
    std::string header;
    putBigEndian(header, side, 4);
    putBigEndian(header, side, 4);
    // After the bit depth and the colour type come the compression, filter and interlace bytes,
    // all zero.
    header += std::string{'\x08', colourTypes[sample.size()], 0, 0, 0};
    std::string row(1, '\0'); // no filter
    for (std::uint32_t x = 0; x < side; ++x) {
        row.append(sample.begin(), sample.end());
    }
    std::string rows;
    for (std::uint32_t y = 0; y < side; ++y) {
        rows += row;
    }
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + chunks +
           pngChunk("IDAT", deflated(rows)) + pngChunk("IEND", "");
}

std::string jpegCoded(JpegCoding coding) {
    jpeg::Encoder encoder;
    jpeg_compress_struct& info = encoder.info();
    // setjmp returns zero on the way in. A nonzero return means control jumped back here, and that
    // case goes to encoder.fail().
    if (setjmp(encoder.jump())) {
        encoder.fail();
    }
    info.image_width = 32;
    info.image_height = 32;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // libjpeg needs the colour space and the component count before jpeg_set_defaults, because it
    // chooses its settings from them.
    jpeg_set_defaults(&info);
    // Three single-component scans, each over coefficients 0 to 63 with no successive
    // approximation, so each component is coded in its own scan. The array is static because
    // libjpeg reads it through scan_info while compressing.
    static const jpeg_scan_info scanPerComponent[] = {
        {1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    switch (coding) {
    case JpegCoding::baseline:
        break;
    case JpegCoding::scanPerComponent:
        info.scan_info = scanPerComponent;
        info.num_scans = 3;
        break;
    case JpegCoding::progressive:
        jpeg_simple_progression(&info);
        break;
    case JpegCoding::arithmetic:
        info.arith_code = TRUE;
        break;
    }
    jpeg_start_compress(&info, TRUE);
    // Red rises with x and green with the row, from 0 to 248 in steps of 8 (x 31 gives 248). Blue
    // stays at 128.
    std::array<JSAMPLE, 32 * 3> row{};
    while (info.next_scanline < info.image_height) {
        for (std::size_t x = 0; x < 32; ++x) {
            row[3 * x] = static_cast<JSAMPLE>(x * 8);
            row[3 * x + 1] = static_cast<JSAMPLE>(info.next_scanline * 8);
            row[3 * x + 2] = 128;
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    const jpeg::Encoded encoded = encoder.release();
    return std::string(reinterpret_cast<const char*>(encoded.data.get()), encoded.size);
}

std::string firstScanOnly(const std::string& jpeg) {
    // Cuts the file at the second scan header and closes it with an end-of-image marker, which
    // keeps only the first scan. Applied to scanPerComponent output, components 1 and 2 stay in
    // the frame header but are never scanned.
    return jpeg.substr(0, markerAt(jpeg, {0xda}, 1)) + "\xff\xd9";
}

std::string base64(std::string_view bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

std::string jpegClaiming(int width, int height) {
    void* data = nullptr;
    std::size_t size = 0;
    // A real 16×16 JPEG from libvips. Its buffer comes from GLib's allocator, so it is freed with
    // g_free once copied.
    solid(16, 16, {128, 128, 128}).write_to_buffer(".jpg", &data, &size);
    std::string jpeg(static_cast<const char*>(data), size);
    g_free(data);
    std::string dimensions;
    putBigEndian(dimensions, static_cast<std::uint32_t>(height), 2);
    putBigEndian(dimensions, static_cast<std::uint32_t>(width), 2);
    // From the segment start, the frame header holds the marker (2 bytes), the length (2) and the
    // precision (1). Offset 5 then takes the height followed by the width, 2 bytes each. Only the
    // low 16 bits survive, so 70000 becomes 4464. The coded data still describes 16×16 pixels.
    jpeg.replace(markerAt(jpeg, frameMarkers) + 5, 4, dimensions);
    return jpeg;
}

std::string jpegWithTableFault(JpegTableFault fault) {
    using Fault = JpegTableFault;
    const auto set = [](std::string jpeg, std::initializer_list<unsigned char> markers,
                        std::size_t offset, unsigned char value) {
        // Overwrites one byte at `offset` from the start of the first segment with one of
        // `markers`. `jpeg` arrives by value, and the patched copy is returned.
        jpeg.at(markerAt(jpeg, markers) + offset) = static_cast<char>(value);
        return jpeg;
    };
    // Where the frame header keeps component k's table number, and where a scan header keeps
    // its first component's Huffman table numbers (DC high, AC low).
    const auto frameTable = [](std::size_t k) { return 12 + 3 * k; };
    // In the scan header, the marker, length, component count and first component id fill offsets
    // 0 to 5. Its table byte sits at 6.
    constexpr std::size_t scanTables = 6;
    switch (fault) {
    // JPEG table numbers run from 0 to 3, so 41 lies outside that range. 3 lies inside it, but
    // libjpeg's defaults define only quantisation tables 0 and 1.
    case Fault::quantOfUnscannedComponent:
        return set(firstScanOnly(jpegCoded(JpegCoding::scanPerComponent)), frameMarkers,
                   frameTable(2), 41);
    case Fault::undefinedQuantOfUnscannedComponent:
        return set(firstScanOnly(jpegCoded(JpegCoding::scanPerComponent)), frameMarkers,
                   frameTable(2), 3);
    case Fault::quantOfScannedComponent:
        return set(jpegCoded(JpegCoding::baseline), frameMarkers, frameTable(0), 41);
    case Fault::quantDefinition:
        // Offset 4 is the first byte after the marker and length. Its low four bits number the
        // first table defined in the segment, and here they become 9.
        return set(jpegCoded(JpegCoding::baseline), {0xdb}, 4, 9);
    case Fault::huffmanDefinition:
        return set(jpegCoded(JpegCoding::baseline), {0xc4}, 4, 9);
    case Fault::huffmanOfScan:
        // 0x99 asks for table 9 for both DC and AC. 0x33 asks for table 3, which is in range, but
        // the defaults define only Huffman tables 0 and 1.
        return set(jpegCoded(JpegCoding::baseline), {0xda}, scanTables, 0x99);
    case Fault::undefinedHuffmanOfScan:
        return set(jpegCoded(JpegCoding::baseline), {0xda}, scanTables, 0x33);
    case Fault::huffmanOfProgressiveScan:
        return set(jpegCoded(JpegCoding::progressive), {0xda}, scanTables, 0x99);
    case Fault::arithmeticDefinition: {
        // The segment below is complete with its own length field and goes straight before the
        // frame header.
        std::string jpeg = jpegCoded(JpegCoding::arithmetic);
        // Conditioning for table class 5, number 9: classes are 0 (DC) and 1 (AC).
        jpeg.insert(markerAt(jpeg, frameMarkers), std::string("\xff\xcc\x00\x04\x59\x01", 6));
        return jpeg;
    }
    }
    // Reached only for a value outside the enum.
    throw std::logic_error("no such fault");
}

std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
    std::string header;
    putBigEndian(header, width, 4);
    putBigEndian(header, height, 4);
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    // The data is the same 1000 zero bytes whatever size IHDR claims.
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) +
           pngChunk("IDAT", deflated(std::string(1000, '\0'))) + pngChunk("IEND", "");
}

std::string pngWithOversizedChunk(std::uint32_t declared) {
    void* data = nullptr;
    std::size_t size = 0;
    solid(32, 24, {128, 128, 128}).write_to_buffer(".png", &data, &size);
    std::string png(static_cast<const char*>(data), size);
    g_free(data);
    // After the signature and the header chunk (8 + 25 bytes).
    std::string chunk;
    // The length field says `declared`, but only the type, the keyword, its terminating zero,
    // compression method 0 and two more bytes follow, with no CRC. A reader that follows the
    // length therefore runs on into the chunks after it.
    putBigEndian(chunk, declared, 4);
    chunk += "zTXtRaw profile type exif";
    chunk += std::string("\0\0\x78\xda", 4);
    // IHDR data is always 13 bytes, so its chunk is 25 bytes long (4 + 4 + 13 + 4) in any PNG.
    png.insert(33, chunk);
    return png;
}

// A little-endian TIFF with one 8-bit grey sample per pixel and one row per strip. The directory
// at 8 is followed by the strip-offset array, the byte-count array and a single pixel byte. For
// height 2, the arrays start at 122 and 130, the pixel sits at 138, and the file is 139 bytes.
// Every value in the offset array is `pixel`, while every count claims `width` bytes.
std::string tiffWithStrips(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t strips = height;
    const std::uint32_t entries = 9;
    const std::uint32_t directory = 8;
    // The directory is 2 bytes for the entry count, 12 per entry and 4 for the next-directory
    // offset, so 8 + 2 + 108 + 4 = 122.
    const std::uint32_t offsets = directory + 2 + entries * 12 + 4;
    const std::uint32_t counts = offsets + 4 * strips;
    const std::uint32_t pixel = counts + 4 * strips;
    std::string tiff = std::string("II*\0", 4);
    putLittleEndian(tiff, directory, 4);
    putLittleEndian(tiff, entries, 2);
    // Entries are written in rising tag order. Type 3 is SHORT and type 4 is LONG.
    const auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t count,
                           std::uint32_t value) {
        putLittleEndian(tiff, tag, 2);
        putLittleEndian(tiff, type, 2);
        putLittleEndian(tiff, count, 4);
        putLittleEndian(tiff, value, 4);
    };
    entry(256, 4, 1, width);  // width
    entry(257, 4, 1, height); // height
    entry(258, 3, 1, 8);      // bits per sample
    entry(259, 3, 1, 1);      // no compression
    entry(262, 3, 1, 1);      // black is zero
    entry(273, 4, strips, offsets);
    entry(277, 3, 1, 1); // one sample per pixel
    entry(278, 4, 1, 1); // one row per strip
    entry(279, 4, strips, counts);
    putLittleEndian(tiff, 0, 4); // no next directory
    // Reserves the final size, so tall images are not regrown step by step.
    tiff.reserve(pixel + 1);
    for (std::uint32_t i = 0; i < strips; ++i) {
        putLittleEndian(tiff, pixel, 4);
    }
    for (std::uint32_t i = 0; i < strips; ++i) {
        putLittleEndian(tiff, width, 4);
    }
    tiff.push_back('\x80');
    return tiff;
}

std::string svgShowingLocalFile(const std::string& localFile) {
    // The file is given both as href and as xlink:href. The red rectangle is painted first and so
    // lies under the image.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"64\" height=\"64\"><rect width=\"64\" height=\"64\" fill=\"red\"/>"
           "<image href=\"" +
           localFile + "\" xlink:href=\"" + localFile + "\" width=\"64\" height=\"64\"/></svg>";
}

std::string ppm(int width, int height) {
    // A binary P6 file with maxval 255 in which every sample is 0x80. The byte count, width ×
    // height × 3, is computed in size_t, so 2 by 1 gives 6 bytes.
    return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
           std::string(static_cast<std::size_t>(width) * height * 3, '\x80');
}

std::string svgWithSegments(int segments) {
    std::string d = "M0 0";
    d.reserve(static_cast<std::size_t>(segments) * 12);
    for (int i = 0; i < segments; ++i) {
        // x cycles from 0 to 999 while y alternates between 0 and 1000, so the path zigzags across
        // the canvas. For example, i of 1 adds " L1 1000".
        d += " L" + std::to_string(i % 1000) + " " + std::to_string(i % 2 * 1000);
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\">"
           "<path fill=\"white\" d=\"" +
           d + "\"/></svg>";
}

// Each level is a group of 10 uses of the level below, shifted 0 to 9 in x. The final use
// therefore expands to 10^levels copies of the square, and 3 levels give 1000.
std::string svgWithNestedReuse(int levels) {
    std::string defs = R"(<path id="l0" fill="white" d="M0 0 L10 0 L10 10 L0 10 Z"/>)";
    for (int level = 1; level <= levels; ++level) {
        defs += "<g id=\"l" + std::to_string(level) + "\">";
        for (int k = 0; k < 10; ++k) {
            defs += "<use href=\"#l" + std::to_string(level - 1) + "\" x=\"" + std::to_string(k) +
                    "\"/>";
        }
        defs += "</g>";
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><defs>" + defs +
           "</defs><use href=\"#l" + std::to_string(levels) + "\"/></svg>";
}

} // namespace orvane::test
