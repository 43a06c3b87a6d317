#pragma once

#include <filesystem>
#include <functional>
#include <string>

// Stateless operations on photo files: naming and choosing the output type here; reading
// and stamping alongside.
namespace orvane::stamping {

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

// True when anything (file, folder, even a dangling link) is at the path.
bool somethingAt(const std::filesystem::path& path);

// The output file for one photo of a run. Under `keepExisting` nothing on disk is replaced
// (uniqued); under either policy a name that `givenInRun` claims for another photo of the same
// run is numbered past, so two photos never share a copy — one still waiting to be written is
// invisible to an existence check.
std::filesystem::path
runOutputPath(const std::filesystem::path& candidate, bool keepExisting,
              const std::function<bool(const std::filesystem::path&)>& givenInRun);

} // namespace orvane::stamping
