#pragma once

#include "engine/MarkColor.h"
#include "engine/PhotoBytes.h"
#include "engine/Placement.h"
#include "engine/jpeg/Segments.h"

#include "support/StampFixtures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reading and rewriting the header blocks of generated JPEGs, for the tests of what a copy
// carries of them, and what exiftool reads of a copy.
namespace orvane {

// What a shell command prints.
inline std::string run(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    std::array<char, 65536> chunk{};
    std::size_t n = 0;
    while (pipe && (n = fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0) {
        output.append(chunk.data(), n);
    }
    return output;
}

// What exiftool prints for `arguments` on `file`, its errors included.
inline std::string exiftool(const std::string& arguments, const std::filesystem::path& file) {
    return run("exiftool " + arguments + " '" + file.string() + "' 2>&1");
}

// Where the copies in these tests carry the mark: in the middle, at 40 %.
inline const Placement middle{0.5, 0.5, 1, 40, MarkColor::white};

inline constexpr std::string_view xmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};

inline std::vector<jpeg::Segment> segmentsOf(const std::filesystem::path& file) {
    auto segments = jpeg::readHeaderSegments(orvane::PhotoBytes::map(file).value().bytes());
    EXPECT_TRUE(segments) << file;
    return segments.value_or(std::vector<jpeg::Segment>{});
}

inline const jpeg::Segment* find(const std::vector<jpeg::Segment>& segments, int app,
                                 std::string_view signature) {
    const auto at = std::find_if(segments.begin(), segments.end(), [&](const jpeg::Segment& s) {
        return s.isApp(app) && s.startsWith(signature);
    });
    return at == segments.end() ? nullptr : &*at;
}

// The photo rewritten with `header` in place of its own header blocks.
inline void rewriteHeader(const std::filesystem::path& file,
                          const std::vector<jpeg::Segment>& header) {
    std::string bytes = test::fileBytes(file);
    std::size_t end = 2;
    for (const jpeg::Segment& s : segmentsOf(file)) {
        end += 4 + s.payload.size();
    }
    std::vector<std::uint8_t> out{0xff, 0xd8};
    for (const jpeg::Segment& s : header) {
        jpeg::append(out, s);
    }
    out.insert(out.end(), bytes.begin() + static_cast<long>(end), bytes.end());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

inline jpeg::Segment segment(std::uint8_t marker, std::string_view signature,
                             std::vector<std::uint8_t> body) {
    jpeg::Segment s{marker, {signature.begin(), signature.end()}};
    s.payload.insert(s.payload.end(), body.begin(), body.end());
    return s;
}

// The photo rewritten with `xmp` after its other blocks, in place of its XMP packet.
inline void replaceXmp(const std::filesystem::path& file, const std::vector<jpeg::Segment>& xmp) {
    std::vector<jpeg::Segment> header;
    for (const jpeg::Segment& s : segmentsOf(file)) {
        if (!s.startsWith(xmpSignature)) {
            header.push_back(s);
        }
    }
    header.insert(header.end(), xmp.begin(), xmp.end());
    rewriteHeader(file, header);
}

// A Photoshop image resource: "8BIM", its id, an empty name, its size and data.
inline std::vector<std::uint8_t> resource(std::uint16_t id, std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> r{'8', 'B', 'I', 'M', std::uint8_t(id >> 8), std::uint8_t(id), 0, 0};
    const auto size = static_cast<std::uint32_t>(data.size());
    for (const int shift : {24, 16, 8, 0}) {
        r.push_back(static_cast<std::uint8_t>(size >> shift));
    }
    r.insert(r.end(), data.begin(), data.end());
    if (data.size() % 2) {
        r.push_back(0);
    }
    return r;
}

} // namespace orvane
