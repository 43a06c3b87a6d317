#include "engine/codecs/PhotoCodecs.h"

#include "engine/codecs/Vips.h"
#include "engine/codecs/heif/Reading.h"
#include "engine/codecs/heif/Writer.h"

#include <cstring>
#include <dlfcn.h>
#include <string_view>
#include <system_error>

namespace orvane::codecs {

namespace fs = std::filesystem;

namespace {

// Beside the program: <prefix>/bin/program and <prefix>/lib/orvane/module, so a build folder
// and an installed package find theirs alike, and never one elsewhere on the system.
fs::path modulePath(const char* name) {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return program.parent_path().parent_path() / "lib" / "orvane" / name;
}

template <typename Codecs>
Codecs* load(const char* name, const char* entryName) {
    const fs::path path = modulePath(name);
    if (path.empty()) {
        return nullptr;
    }
    // Kept open for the life of the process: the libraries it brings register what they load.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        return nullptr;
    }
    using Entry = Codecs* (*)(int);
    const auto entry = reinterpret_cast<Entry>(dlsym(module, entryName));
    return entry ? entry(interfaceVersion) : nullptr;
}

} // namespace

PhotoCodecs& photoCodecs() {
    static PhotoCodecs* const codecs = load<PhotoCodecs>(photoModuleName, "orvane_photo_codecs");
    if (!codecs) {
        throw Unavailable("the photo codecs module is not installed");
    }
    return *codecs;
}

HeifCodecs& heifCodecs() {
    static HeifCodecs* const codecs = load<HeifCodecs>(heifModuleName, "orvane_heif_codecs");
    if (!codecs) {
        throw Unavailable("the HEIF codecs module is not installed");
    }
    return *codecs;
}

} // namespace orvane::codecs

namespace orvane {

void ensureVipsStarted() {
    codecs::photoCodecs().startVips();
}

std::vector<std::uint8_t> encodeHeic(int width, int height, const RgbRows& rows,
                                     const HeicOptions& options) {
    return codecs::heifCodecs().encodeHeic(width, height, rows, options);
}

std::vector<std::uint8_t> encodeHeic(const RgbPixels& pixels, const HeicOptions& options) {
    return encodeHeic(
        pixels.width, pixels.height,
        [&](int first, int count, std::uint8_t* rows, std::size_t stride) {
            const std::size_t rowBytes = static_cast<std::size_t>(pixels.width) * 3;
            for (int k = 0; k < count; ++k) {
                std::memcpy(rows + static_cast<std::size_t>(k) * stride,
                            pixels.data + static_cast<std::size_t>(first + k) * pixels.stride,
                            rowBytes);
            }
        },
        options);
}

namespace {

// Whether the file is built of ISO boxes at all, as every HEIF is. Anything else is no HEIF,
// and asking the module about it would load the module for nothing.
bool boxedFile(const PhotoBytes& photo) {
    const std::span<const std::uint8_t> start = photo.bytes();
    return start.size() >= 8 &&
           std::string_view(reinterpret_cast<const char*>(start.data()) + 4, 4) == "ftyp";
}

} // namespace

std::optional<HeicCoding> heicCodingOf(const PhotoBytes& photo) {
    return boxedFile(photo) ? codecs::heifCodecs().heicCodingOf(photo) : std::nullopt;
}

std::optional<HeifMetadata> heifMetadataOf(const PhotoBytes& photo) {
    return boxedFile(photo) ? codecs::heifCodecs().heifMetadataOf(photo) : std::nullopt;
}

} // namespace orvane
