/*
 * Lists a folder's photos and reads each photo's pixel size or a small three-channel sRGB preview
 * through libvips. Each reader catches the vips error and gives an empty result instead, so a bad
 * file is skipped rather than thrown past the caller.
 */
#pragma once
// TEMPORARY STAND-IN until the real engine/PhotoReader.h lands; not engine code.

#include "engine/Bitmap.h"
#include "engine/PhotoInfo.h"
#include "engine/Text.h"
#include "engine/Vips.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>
#include <vips/vips8>

namespace orvane::Exporter {

inline std::vector<std::filesystem::path> photos(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code error;
    // With the error_code form, a folder that cannot be opened yields an empty list instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto ext = text::asciiLowered(entry.path().extension().string());
        const auto name = entry.path().filename().string();
        // Hidden files with a leading dot, folders and other non-regular entries are left out.
        if (name.starts_with(".") || !entry.is_regular_file()) {
            continue;
        }
        if (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".tif" || ext == ".tiff" ||
            ext == ".heic" || ext == ".heif") {
            out.push_back(entry.path());
        }
    }
    // The sort ignores ASCII case, so "a.jpg" comes before "B.jpg".
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return text::asciiLowered(a.filename().string()) <
               text::asciiLowered(b.filename().string());
    });
    return out;
}

inline std::optional<PhotoInfo> info(const std::filesystem::path& path) {
    ensureVipsStarted();
    try {
        auto image = vips::VImage::new_from_file(path.c_str());
        // Only the pixel size is read; the camera and the date taken stay empty.
        return PhotoInfo{{double(image.width()), double(image.height())}, "JPEG", {}, {}};
    } catch (const vips::VError&) {
        return std::nullopt;
    }
}

inline std::optional<Bitmap> preview(const std::filesystem::path& path, int maxPixels) {
    ensureVipsStarted();
    try {
        auto image =
            vips::VImage::thumbnail(path.c_str(), maxPixels).colourspace(VIPS_INTERPRETATION_sRGB);
        // An alpha band or any other extra band is dropped to leave exactly three.
        if (image.bands() > 3) {
            image = image.extract_band(0, vips::VImage::option()->set("n", 3));
        }
        image = image.cast(VIPS_FORMAT_UCHAR);
        auto bitmap = Bitmap::allocate(image.width(), image.height(), 3);
        size_t size = 0;
        void* data = image.write_to_memory(&size);
        // The copy is never larger than either buffer, and the vips buffer is freed afterwards.
        std::memcpy(bitmap.pixels.get(), data, std::min(size, bitmap.stride * bitmap.height));
        g_free(data);
        return bitmap;
    } catch (const vips::VError&) {
        return std::nullopt;
    }
}

} // namespace orvane::Exporter
