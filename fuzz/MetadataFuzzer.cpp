// Metadata carried from any file named like a photo into a stamped copy, as the writer does it:
// read, turned upright, and put into the header of a freshly encoded JPEG and into the EXIF
// block a HEIC copy gets. Reading promises an empty copy for what it cannot parse; the later
// steps may refuse with Exiv2::AnyError, which the writer reports as a failed copy. The search
// for pictures hidden in metadata runs over the same bytes.
#include "engine/PhotoBytes.h"
#include "engine/jpeg/Codec.h"
#include "engine/jpeg/Thumbnail.h"
#include "engine/metadata/MetadataCopy.h"
#include "engine/metadata/Pictures.h"
#include "fuzz/FuzzInput.h"
#include "support/PhotoFixtures.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

using namespace orvane;
using orvane::fuzz::require;

namespace {

// The stamped pixels: a JPEG written without metadata, its thumbnail and a colour profile.
struct Copy {
    std::vector<std::uint8_t> jpeg;
    jpeg::Encoded thumbnail;
    std::string icc;
};

constexpr int copyWidth = 48;
constexpr int copyHeight = 32;

const Copy& stampedCopy() {
    static const Copy copy = [] {
        Copy made;
        void* data = nullptr;
        std::size_t size = 0;
        test::solid(copyWidth, copyHeight, {90, 120, 150})
            .write_to_buffer(".jpg", &data, &size, vips::VImage::option()->set("strip", true));
        made.jpeg.assign(static_cast<const std::uint8_t*>(data),
                         static_cast<const std::uint8_t*>(data) + size);
        g_free(data);
        made.thumbnail = jpeg::thumbnail(made.jpeg, 16, 80);
        made.icc = test::adobeRgbProfile();
        return made;
    }();
    return copy;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("VIPS_CONCURRENCY", "1", 0);
    stampedCopy();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::PhotoInput input = fuzz::photoInput(data, size);
    const PhotoBytes photo =
        PhotoBytes::of({input.bytes.begin(), input.bytes.end()}, "photo." + input.extension);

    // The search for hidden pictures, over the raw bytes and over them read as base64 text.
    const std::span<const std::uint8_t> raw(data, size);
    std::size_t end = 0;
    for (const pictures::Found& found : pictures::find(raw)) {
        require(found.at >= end && found.size > 0 && found.size <= size - found.at,
                "pictures found lie in order inside the bytes");
        end = found.at + found.size;
    }
    pictures::base64HoldsPicture({reinterpret_cast<const char*>(data), size});
    pictures::anyBase64RunHoldsPicture({reinterpret_cast<const char*>(data), size});

    MetadataCopy metadata = MetadataCopy::read(photo);
    require(metadata.orientation() >= 1 && metadata.orientation() <= 8,
            "the orientation read is one of the eight");
    const Copy& copy = stampedCopy();
    try {
        metadata.makeUpright({copyWidth, copyHeight}, metadata.orientation() != 1);
        const MetadataCopy::JpegFile out =
            metadata.embeddedInJpeg(copy.jpeg, copy.icc, copy.thumbnail.span());
        require(out.restAt <= copy.jpeg.size(), "the copy's pixels start inside the JPEG");
        require(out.head.size() >= 2 && out.head[0] == 0xff && out.head[1] == 0xd8,
                "the copy's header starts a JPEG");
        metadata.exifBlock();
    } catch (const Exiv2::AnyError&) {
        // A copy that the writer reports as failed; not a finding.
    }
    return 0;
}
