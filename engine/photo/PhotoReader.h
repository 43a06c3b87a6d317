#pragma once

#include "engine/AffineTransform.h"
#include "engine/Bitmap.h"
#include "engine/Geometry.h"
#include "engine/PhotoBytes.h"
#include "engine/photo/PhotoInfo.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading photos without changing them. Every operation is stateless and safe from any
// thread; a failure is an absent result (no list, size, facts or preview), never an error.
namespace orvane::photo {

// A file is a photo when its extension, lower-cased, is one of these. An MPO is a JPEG followed
// by further frames; its copy is the first, as a JPEG.
inline constexpr std::array<std::string_view, 8> photoExtensions = {"jpg",  "jpeg", "mpo",  "tif",
                                                                    "tiff", "png",  "heic", "heif"};

// Whether the name's extension marks a photo; says nothing about the contents.
bool hasPhotoExtension(const std::filesystem::path& file);

// The photos directly in `folder` in the file browser's order: letter case ignored, digit runs
// by value (IMG_2 before IMG_10), equal names in listing order. Dot files, other extensions
// and anything that is not a regular file (after following links) are left out. Empty when
// the folder cannot be listed.
std::vector<std::filesystem::path> photos(const std::filesystem::path& folder);

// Each reading below is of a photo's bytes, its format label from the name they go by; the
// same reading of a path maps the file first (nothing for what is not a regular file).

// Width and height with the orientation tag applied (5 to 8 swap them), from the header only.
std::optional<Size> uprightSize(const PhotoBytes& photo);
std::optional<Size> uprightSize(const std::filesystem::path& photo);

// Upright size, format label and, when the metadata has them, camera and capture day.
// Nothing when the upright size cannot be read.
std::optional<PhotoInfo> info(const PhotoBytes& photo);
std::optional<PhotoInfo> info(const std::filesystem::path& photo);

// Maps a point of the image as stored to its place in the upright picture of size
// `uprightSize`. Orientations other than 1 to 8 are treated as 1.
AffineTransform uprightTransform(std::uint32_t orientation, Size uprightSize);

// The photo decoded upright as sRGB pixels (3 channels), its longer side at most `maxPixels`
// with the photo's proportions; never enlarged. Transparent areas come out white, as in a
// stamped copy. Nothing for an unreadable, damaged or truncated file.
std::optional<Bitmap> preview(const PhotoBytes& photo, int maxPixels);
std::optional<Bitmap> preview(const std::filesystem::path& photo, int maxPixels);

// The format label: "JPEG" for "jpg", otherwise the extension in capitals.
std::string kindLabel(const std::filesystem::path& photo);

// The camera's name as people say it, from the make and model fields (absent fields as
// nullopt); spaces around each are ignored. No model: nothing. The make loses the words of the
// company's form and trade after its first ("Corporation", "Co.", "Ltd.", "Imaging",
// "Camera"...), and is said once when the model repeats it, whole or by one of its words; a
// model run together with the make is the name alone. A one-word make in capitals, and the
// plain words of a model wholly in capitals, get title case; codes and short initialisms stay
// ("NIKON CORPORATION" with "NIKON D850" is "Nikon D850").
std::optional<std::string> cameraName(std::optional<std::string_view> make,
                                      std::optional<std::string_view> model);

// The capture day from an EXIF date-time ("2024:05:17 10:22:31" gives "2024-05-17"): its first
// ten characters with colons as hyphens; nothing when it is shorter.
std::optional<std::string> takenDay(std::string_view dateTime);

} // namespace orvane::photo
