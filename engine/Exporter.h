#pragma once

#include <filesystem>
#include <string>

// Stateless operations on photo files: naming and choosing the output type here; reading
// and stamping alongside.
namespace orvane::Exporter {

enum class ImageFormat { jpeg, heic };

struct OutputType {
    ImageFormat format;
    std::string extension; // without the dot

    friend bool operator==(const OutputType&, const OutputType&) = default;
};

// JPEG and HEIC sources keep their format and their extension as spelled; every other source
// (PNG, TIFF, anything) becomes a JPEG named "jpg".
OutputType outputType(const std::filesystem::path& source);

// `proposed` when nothing (file, folder or link) is there yet, otherwise the first free
// "stem 2.ext", "stem 3.ext", ... in the same folder. Only asks whether paths exist.
std::filesystem::path uniqued(const std::filesystem::path& proposed);

} // namespace orvane::Exporter
