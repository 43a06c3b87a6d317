/*
 * Reads a HEIF photo's primary image through libheif without decoding its pixels. primaryOf checks
 * the file type and opens a context over the photo's own bytes. heicCodingOf reads the primaries
 * and transfer from its nclx profile, and heifMetadataOf collects the first usable Exif block, cut
 * to its TIFF header, and the first XMP block, each bounded in size by block. Both give nothing
 * when primaryOf does, and the context and handle are freed as each call returns.
 */
#include "engine/codecs/heif/Module.h"

#include "engine/codecs/heif/Handles.h"

#include <algorithm>

namespace orvane::codecs {

namespace {

// Larger blocks are not metadata a copy should carry.
constexpr std::size_t maxBlock = 64u << 20;

// The handle is declared after the context, so it is released first, before the context it belongs
// to.
struct Primary {
    heif::Context context;
    heif::Handle handle;
};

// The photo's primary image, when the file is a HEIF that libheif can read. Anything else is
// refused from its first bytes, so no other file is ever parsed as HEIF. The context reads the
// bytes where they are, so it must not outlive them.
std::optional<Primary> primaryOf(const PhotoBytes& photo) {
    const std::span<const std::uint8_t> bytes = photo.bytes();
    // Only the first 12 bytes are looked at here; anything but a supported HEIF is refused before
    // any parsing.
    if (bytes.size() < 12 || heif_check_filetype(bytes.data(), 12) != heif_filetype_yes_supported) {
        return std::nullopt;
    }
    // The handle starts empty and is set only once the primary image is found.
    Primary primary{heif::Context(heif_context_alloc()), nullptr};
    if (!primary.context || heif_context_read_from_memory_without_copy(
                                primary.context.get(), bytes.data(), bytes.size(), nullptr)
                                    .code != heif_error_Ok) {
        return std::nullopt;
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(primary.context.get(), &handle).code !=
        heif_error_Ok) {
        return std::nullopt;
    }
    primary.handle.reset(handle);
    return primary;
}

// One metadata block's bytes; nothing when it is empty, larger than maxBlock, or cannot be read.
std::optional<std::vector<std::uint8_t>> block(const heif_image_handle* handle, heif_item_id id) {
    const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
    if (size == 0 || size > maxBlock) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(size);
    if (heif_image_handle_get_metadata(handle, id, bytes.data()).code != heif_error_Ok) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<HeicCoding> heicCodingOf(const PhotoBytes& photo) {
    const auto primary = primaryOf(photo);
    if (!primary) {
        return std::nullopt;
    }
    const heif_image_handle* handle = primary->handle.get();
    heif_color_profile_nclx* rawNclx = nullptr;
    // When libheif reports no nclx profile, the result is nothing rather than a default coding.
    if (heif_image_handle_get_nclx_color_profile(handle, &rawNclx).code != heif_error_Ok) {
        return std::nullopt;
    }
    // Owned from here on and freed when the function returns.
    const heif::Nclx nclx(rawNclx);
    // 2 is "unspecified"; a reader then assumes what the default coding says.
    constexpr int unspecified = 2;
    // Zero, 2 and values above 255 leave the field as HeicCoding{} has it.
    const auto known = [](int value) { return value > 0 && value < 256 && value != unspecified; };
    HeicCoding coding;
    if (known(nclx->color_primaries)) {
        coding.primaries = nclx->color_primaries;
    }
    if (known(nclx->transfer_characteristics)) {
        coding.transfer = nclx->transfer_characteristics;
    }
    return coding;
}

std::optional<HeifMetadata> heifMetadataOf(const PhotoBytes& photo) {
    const auto primary = primaryOf(photo);
    if (!primary) {
        return std::nullopt;
    }
    const heif_image_handle* handle = primary->handle.get();
    // A null type filter counts and lists every block of every type.
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, nullptr);
    // A negative count is taken as no blocks.
    std::vector<heif_item_id> ids(static_cast<std::size_t>(std::max(count, 0)));
    if (!ids.empty()) {
        heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids.data(), count);
    }
    HeifMetadata metadata;
    for (const heif_item_id id : ids) {
        const char* typeName = heif_image_handle_get_metadata_type(handle, id);
        const char* contentName = heif_image_handle_get_metadata_content_type(handle, id);
        const std::string type = typeName ? typeName : "";
        const std::string content = contentName ? contentName : "";
        // Only while no Exif is kept yet: a first block that cannot be used lets a later one be
        // tried.
        if (type == "Exif" && metadata.exif.empty()) {
            // Four bytes say how far into the rest the TIFF header starts.
            const auto bytes = block(handle, id);
            if (!bytes || bytes->size() < 4) {
                continue;
            }
            // The block opens with a four-byte big-endian offset to the TIFF header within what
            // follows; e.g. an offset of 6 skips an "Exif\0\0" prefix.
            const std::size_t offset = std::size_t{(*bytes)[0]} << 24 |
                                       std::size_t{(*bytes)[1]} << 16 |
                                       std::size_t{(*bytes)[2]} << 8 | (*bytes)[3];
            // The size is at least 4 here, so the subtraction cannot wrap; an offset at or past
            // the end keeps nothing.
            if (offset < bytes->size() - 4) {
                metadata.exif.assign(bytes->begin() + 4 + static_cast<std::ptrdiff_t>(offset),
                                     bytes->end());
            }
        } else if (type == "mime" && content == "application/rdf+xml" && metadata.xmp.empty()) {
            // XMP is a mime block of the RDF+XML content type; its bytes are kept unchanged as
            // text.
            if (const auto bytes = block(handle, id)) {
                metadata.xmp.assign(bytes->begin(), bytes->end());
            }
        }
    }
    // Blocks of other types are left out; a photo without metadata gives an empty HeifMetadata,
    // not nothing.
    return metadata;
}

} // namespace orvane::codecs
