#pragma once

#include "engine/Bitmap.h"
#include "engine/PhotoBytes.h"
#include "engine/PhotoLimits.h"
#include "engine/codecs/heif/Reading.h"
#include "engine/codecs/heif/Writer.h"
#include "engine/jpeg/Codec.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What only libvips and libheif do here: decoding PNG, TIFF and HEIF photos, composing copies
// of photos the direct JPEG paths cannot take, previews (libvips); reading HEIF containers and
// writing HEIC copies (libheif). Each lives in a module of its own, loaded on first need, so that
// a run of JPEG photos loads neither library nor the many they link, and one of PNG photos no
// HEVC or AV1 codec. Engine-internal: the engine's own functions call them, and every failure in
// them is a std::exception.
namespace orvane::codecs {

// The modules' file names, found in the folder lib/orvane beside the program's own folder.
inline constexpr const char* photoModuleName = "orvane-codecs.so";
inline constexpr const char* heifModuleName = "orvane-heif.so";

// What the decoder reports from a photo's header.
struct StoredHeader {
    int width = 0;
    int height = 0;
    int orientation = 1;            // 1..8; 1 for HEIF, whose decoder turns the pixels itself
    std::vector<std::uint8_t> exif; // as the decoder found it; may start with "Exif\0\0"
};

// A photo decoded into memory, on which its copy is composed.
class Canvas {
public:
    virtual ~Canvas() = default;

    // Turns the pixels upright as 8-bit RGB without alpha, by the colour rule of the copies
    // (codecs/vips/UprightCanvas.h): RGB keeps its own colour space and profile, anything else
    // becomes sRGB, and so does a PNG that declares its colours without a profile. Once, before
    // any of the calls below.
    virtual void makeUpright() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Whether the photo was tagged as turned or mirrored.
    virtual bool rotated() const = 0;
    // The profile of the upright pixels; empty for sRGB without one.
    virtual const std::string& icc() const = 0;
    // True when the pixels are still in the source's own colour encoding (an RGB source).
    virtual bool sourceEncoding() const = 0;
    // True when the photo is read as its pixels are asked for, so that box(), jpeg() and rows()
    // report its read errors; otherwise decode() has read it whole.
    virtual bool readWhileEncoded() const = 0;
    // A copy of a rectangle's pixels, and putting it back once drawn on.
    virtual Bitmap box(int left, int top, int width, int height) = 0;
    virtual void put(const Bitmap& pixels, int left, int top) = 0;
    // The pixels as a JPEG without metadata.
    virtual jpeg::Encoded jpeg(int quality) = 0;
    // `count` rows from row `first` on into `rows`, `stride` bytes apart.
    virtual void rows(int first, int count, std::uint8_t* rows, std::size_t stride) = 0;
};

class PhotoCodecs {
public:
    virtual ~PhotoCodecs() = default;

    // Starts libvips with only the decoders a photo may be opened with, HEIF's among them.
    virtual void startVips() = 0;
    // The header of a PNG, TIFF or HEIF photo as its decoder reads it.
    virtual StoredHeader header(const PhotoBytes& photo, photo::Decoder decoder) = 0;
    // The photo decoded upright as sRGB, its longer side at most `maxPixels`; `orientation` is
    // the header's.
    virtual Bitmap preview(const PhotoBytes& photo, photo::Decoder decoder, int orientation,
                           int maxPixels) = 0;
    // The photo opened to be composed on: decoded in full, every read error surfacing here,
    // unless its canvas says it is read while encoded. The canvas keeps the bytes it reads.
    virtual std::unique_ptr<Canvas> decode(const PhotoBytes& photo, photo::Decoder decoder) = 0;

protected:
    PhotoCodecs() = default;
    PhotoCodecs(const PhotoCodecs&) = default;
    PhotoCodecs& operator=(const PhotoCodecs&) = default;
};

// As HeifWriter.h and HeifReading.h describe them.
class HeifCodecs {
public:
    virtual ~HeifCodecs() = default;

    virtual std::vector<std::uint8_t> encodeHeic(int width, int height, const RgbRows& rows,
                                                 const HeicOptions& options) = 0;
    virtual std::optional<HeicCoding> heicCodingOf(const PhotoBytes& photo) = 0;
    virtual std::optional<HeifMetadata> heifMetadataOf(const PhotoBytes& photo) = 0;

protected:
    HeifCodecs() = default;
    HeifCodecs(const HeifCodecs&) = default;
    HeifCodecs& operator=(const HeifCodecs&) = default;
};

// Changes whenever the classes above do, so that a module built against other ones is refused.
inline constexpr int interfaceVersion = 3;

// A module could not be found or loaded; what() says so in one sentence.
struct Unavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Each module, loaded on the first call from any thread. Throws Unavailable, then and on every
// later call, when it cannot be.
PhotoCodecs& photoCodecs();
HeifCodecs& heifCodecs();

} // namespace orvane::codecs

// The one symbol each module exports: its codecs, or null when built for another interface.
extern "C" __attribute__((visibility("default"))) orvane::codecs::PhotoCodecs*
orvane_photo_codecs(int interfaceVersion);
extern "C" __attribute__((visibility("default"))) orvane::codecs::HeifCodecs*
orvane_heif_codecs(int interfaceVersion);
