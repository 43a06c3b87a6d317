/*
 * Exports the HEIF codecs module's entry point: one static LibheifCodecs whose methods forward to
 * the free functions declared in Module.h.
 */
#include "engine/codecs/heif/Module.h"

#include "engine/codecs/PhotoCodecs.h"

namespace orvane::codecs {

namespace {

class LibheifCodecs final : public HeifCodecs {
public:
    std::vector<std::uint8_t> encodeHeic(int width, int height, const RgbRows& rows,
                                         const HeicOptions& options) override {
        return codecs::encodeHeic(width, height, rows, options);
    }

    std::optional<HeicCoding> heicCodingOf(const PhotoBytes& photo) override {
        return codecs::heicCodingOf(photo);
    }

    std::optional<HeifMetadata> heifMetadataOf(const PhotoBytes& photo) override {
        return codecs::heifMetadataOf(photo);
    }
};

} // namespace

} // namespace orvane::codecs

// Hands the object out only when the caller's interface version matches this module's; otherwise
// null, which the engine's loader turns into Unavailable.
orvane::codecs::HeifCodecs* orvane_heif_codecs(int interfaceVersion) {
    static orvane::codecs::LibheifCodecs codecs;
    return interfaceVersion == orvane::codecs::interfaceVersion ? &codecs : nullptr;
}
