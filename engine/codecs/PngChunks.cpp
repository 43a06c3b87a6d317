/*
 * Walks a PNG's chunks directly and turns its colour chunks into a conversion to sRGB. pngChunks
 * checks the signature, then reads one chunk header at a time and keeps only chunks of the wanted
 * types that fit the limits and whose CRC matches. pngColour runs that walk over the five
 * colour-related types with colourLimits and keeps the first gAMA and cHRM, plus whether sRGB or
 * iCCP is present. toSrgb then decides from that record whether any conversion is needed, building
 * its matrix with the helpers below: through XYZ, with a Bradford white adaptation.
 */
#include "engine/codecs/PngChunks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <zlib.h>

namespace orvane::codecs {

namespace {

// The eight bytes every PNG starts with; any other start makes pngChunks return nothing.
constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t maxLength = 0x7fffffff; // the largest a PNG chunk may declare
// Colour chunks are a few bytes; an embedded profile is only looked for, and libpng itself
// refuses chunks beyond 8 MB.
constexpr PngChunkLimits colourLimits{8'000'000, 16'000'000};

// Chunk lengths and CRCs are stored most significant byte first; p must point at four readable
// bytes.
std::uint32_t bigEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// A chunk type is four ASCII letters; any other byte means the walk has lost its place, so
// pngChunks stops there.
bool isChunkType(const std::uint8_t* p) {
    return std::all_of(
        p, p + 4, [](std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

using Matrix = std::array<double, 9>; // row-major 3 by 3
using Vector = std::array<double, 3>;

// A plain row-by-column product; m starts zeroed so that each entry's sum builds from nothing.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) {
                m[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
            }
        }
    }
    return m;
}

Vector transformed(const Matrix& m, const Vector& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// Inverse by cofactors over the determinant. A determinant that is not finite, or smaller than
// 1e-9 in size, counts as singular, so primaries on one line give nothing rather than huge
// entries.
std::optional<Matrix> inverse(const Matrix& m) {
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!std::isfinite(det) || std::abs(det) < 1e-9) {
        return std::nullopt;
    }
    return Matrix{(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                  (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                  (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                  (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                  (m[0] * m[4] - m[1] * m[3]) / det};
}

// CIE XYZ of a chromaticity at luminance 1.
Vector xyz(const std::array<double, 2>& xy) {
    // X = x/y, Y = 1, Z = (1-x-y)/y; e.g. sRGB's white (0.3127, 0.3290) gives about (0.9505, 1,
    // 1.0891). y must be above zero, which rgbToXyz checks first.
    return {xy[0] / xy[1], 1.0, (1.0 - xy[0] - xy[1]) / xy[1]};
}

// The Rec. 709 primaries with the D65 white, as sRGB defines them; nearSrgb and toLinearSrgb
// measure against these.
const Chromaticities srgbChromaticities{{0.3127, 0.3290}, {0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};

// Linear RGB of these primaries to XYZ, their white at luminance 1.
std::optional<Matrix> rgbToXyz(const Chromaticities& c) {
    for (const auto& xy : {c.white, c.red, c.green, c.blue}) {
        // Each point must lie where x >= 0, y > 0 and x + y <= 1. The test is written negated so
        // that a NaN fails it too.
        if (!(xy[0] >= 0 && xy[1] > 0 && xy[0] + xy[1] <= 1)) {
            return std::nullopt;
        }
    }
    const Vector r = xyz(c.red);
    const Vector g = xyz(c.green);
    const Vector b = xyz(c.blue);
    // Each column is one primary's XYZ at luminance 1.
    const Matrix primaries{r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]};
    const auto inverted = inverse(primaries);
    if (!inverted) {
        return std::nullopt;
    }
    // s scales each primary so that full red, green and blue together give the white; scaling the
    // columns by s yields the matrix.
    const Vector s = transformed(*inverted, xyz(c.white));
    return multiply(primaries, Matrix{s[0], 0, 0, 0, s[1], 0, 0, 0, s[2]});
}

// XYZ under one white to XYZ under another, by the Bradford cone response.
Matrix adaptation(const std::array<double, 2>& from, const std::array<double, 2>& to) {
    // Bradford's cone-response matrix, from XYZ to sharpened cone space.
    static const Matrix bradford{0.8951, 0.2664, -0.1614, -0.7502, 1.7135,
                                 0.0367, 0.0389, -0.0685, 1.0296};
    const Vector a = transformed(bradford, xyz(from));
    const Vector b = transformed(bradford, xyz(to));
    // Von Kries scaling: each cone response of the source white is mapped onto that of the target
    // white.
    const Matrix scale{b[0] / a[0], 0, 0, 0, b[1] / a[1], 0, 0, 0, b[2] / a[2]};
    // Back out of cone space after scaling; the same white on both sides gives the identity.
    return multiply(*inverse(bradford), multiply(scale, bradford));
}

// Every point within 0.01 in both x and y, so the rounded sRGB values a writer puts in cHRM count
// as sRGB itself.
bool nearSrgb(const Chromaticities& c) {
    const auto near = [](const std::array<double, 2>& a, const std::array<double, 2>& b) {
        return std::abs(a[0] - b[0]) < 0.01 && std::abs(a[1] - b[1]) < 0.01;
    };
    const Chromaticities& s = srgbChromaticities;
    return near(c.white, s.white) && near(c.red, s.red) && near(c.green, s.green) &&
           near(c.blue, s.blue);
}

// Linear RGB of these primaries to linear sRGB; nothing when they are sRGB's or span nothing.
std::optional<Matrix> toLinearSrgb(const Chromaticities& c) {
    if (nearSrgb(c)) {
        return std::nullopt;
    }
    const auto source = rgbToXyz(c);
    const auto srgb = rgbToXyz(srgbChromaticities);
    if (!source || !srgb) {
        return std::nullopt;
    }
    const auto fromXyz = inverse(*srgb);
    // The source white is adapted to D65 before leaving XYZ, so that the source's white lands on
    // sRGB's white rather than on a tint.
    const auto adapt = adaptation(c.white, srgbChromaticities.white);
    for (double v : adapt) {
        if (!std::isfinite(v)) {
            return std::nullopt;
        }
    }
    // Applied right to left: source RGB to XYZ, adapted to D65, then to linear sRGB.
    const Matrix m = multiply(*fromXyz, multiply(adapt, *source));
    if (!std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); })) {
        return std::nullopt;
    }
    return m;
}

} // namespace

std::vector<PngChunk> pngChunks(std::span<const std::uint8_t> file,
                                std::initializer_list<std::string_view> types,
                                PngChunkLimits limits) {
    // Reads from the bytes as a stream would, failing where they end.
    std::size_t at = 0;
    // Both tests come before the subtraction, so a cursor that a skip moved past the end never
    // wraps around; a zero count succeeds while at is still within the file.
    const auto read = [&](std::uint8_t* into, std::size_t count) {
        if (at > file.size() || file.size() - at < count) {
            return false;
        }
        // The copy is skipped for empty chunks, whose vector data may be null.
        if (count > 0) {
            std::memcpy(into, file.data() + at, count);
        }
        at += count;
        return true;
    };
    std::array<std::uint8_t, 8> start{};
    if (!read(start.data(), start.size()) || start != signature) {
        return {};
    }
    std::vector<PngChunk> chunks;
    // Bytes of chunk data kept so far, held against limits.total.
    std::size_t kept = 0;
    for (;;) {
        std::uint8_t header[8];
        if (!read(header, sizeof header)) {
            break;
        }
        const std::uint32_t length = bigEndian(header);
        // A length over 2^31 - 1 or a type that is not four letters means these bytes are no chunk
        // header, so nothing after them is read as chunks.
        if (length > maxLength || !isChunkType(header + 4)) {
            break;
        }
        std::string type(reinterpret_cast<const char*>(header + 4), 4);
        if (type == "IDAT" || type == "IEND") {
            break;
        }
        // limits.total - kept cannot wrap, since kept only grows by lengths that passed this same
        // test.
        const bool wanted = std::find(types.begin(), types.end(), type) != types.end() &&
                            length <= limits.chunk && length <= limits.total - kept;
        if (!wanted) {
            // Skips the data and CRC unread; a chunk that is not kept never has its CRC checked.
            at += std::size_t{length} + 4; // past the end, the next read fails
            continue;
        }
        // The data is allocated at its declared length only once the chunk is wanted and within
        // the limits, so a false length cannot force an allocation beyond limits.chunk.
        PngChunk chunk{std::move(type), std::vector<std::uint8_t>(length)};
        std::uint8_t crc[4];
        // A chunk cut short by the end of the file ends the walk.
        if (!read(chunk.data.data(), length) || !read(crc, sizeof crc)) {
            break;
        }
        // The CRC covers the four type bytes and then the data, not the length.
        uLong expected = crc32(0, header + 4, 4);
        if (length > 0) { // zlib takes a null buffer as a request for its initial value
            expected = crc32(expected, chunk.data.data(), static_cast<uInt>(length));
        }
        // A damaged chunk is dropped but the walk goes on, and its length does not count toward
        // the total.
        if (expected != bigEndian(crc)) {
            continue;
        }
        kept += length;
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

PngColour pngColour(std::span<const std::uint8_t> file) {
    PngColour colour;
    for (const PngChunk& chunk :
         pngChunks(file, {"gAMA", "cHRM", "sRGB", "iCCP", "PLTE"}, colourLimits)) {
        const std::vector<std::uint8_t>& d = chunk.data;
        // Past the palette they are out of place, and libpng ignores them there; the first of
        // each counts, as in libpng.
        if (chunk.type == "PLTE") {
            break;
        }
        if (chunk.type == "gAMA" && d.size() == 4 && !colour.gamma) {
            // gAMA stores the gamma times 100000; e.g. 45455 gives 0.45455, about 1/2.2. A gAMA of
            // any other size is ignored.
            colour.gamma = bigEndian(d.data()) / 100000.0;
        } else if (chunk.type == "cHRM" && d.size() == 32 && !colour.chromaticities) {
            // cHRM holds eight such numbers in order: white x and y, then red, green and blue.
            const auto at = [&d](int i) { return bigEndian(d.data() + 4 * i) / 100000.0; };
            colour.chromaticities =
                Chromaticities{{at(0), at(1)}, {at(2), at(3)}, {at(4), at(5)}, {at(6), at(7)}};
        } else if (chunk.type == "sRGB") {
            // For sRGB and iCCP only their presence matters; their contents are not read.
            colour.srgb = true;
        } else if (chunk.type == "iCCP") {
            colour.icc = true;
        }
    }
    return colour;
}

std::optional<ToSrgb> toSrgb(const PngColour& colour) {
    // A profile or an sRGB chunk settles the colours, whatever gAMA and cHRM say.
    if (colour.srgb || colour.icc) {
        return std::nullopt;
    }
    std::optional<double> gamma = colour.gamma;
    // A gamma outside 0.01 to 10, zero included, is dropped and the sRGB curve assumed in its
    // place.
    if (gamma && !(*gamma >= 0.01 && *gamma <= 10)) {
        gamma.reset();
    }
    // Within 5% of 1/2.2: e.g. 0.45455 * 2.2 = 1.00001 qualifies, while a gamma of 1.0 gives 2.2
    // and does not.
    const bool srgbCurve = !gamma || std::abs(*gamma * 2.2 - 1) < 0.05;
    const auto matrix = colour.chromaticities ? toLinearSrgb(*colour.chromaticities) : std::nullopt;
    // Nothing to convert: the sRGB curve with sRGB's primaries, or with none declared.
    if (srgbCurve && !matrix) {
        return std::nullopt;
    }
    // The exponent returned is the decoding one, 1/gamma, e.g. 2.2 for 0.45455; it is kept even
    // when only the matrix made a conversion needed.
    return ToSrgb{gamma ? std::optional(1 / *gamma) : std::nullopt, matrix};
}

} // namespace orvane::codecs
