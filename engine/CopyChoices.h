#pragma once

#include <array>
#include <optional>
#include <string_view>

// What the user chooses about copies before a run, with the words they are stored and typed
// under: the setup screen, the saved settings and the command line all read them here.
namespace orvane {

// How the copy of a JPEG photo is encoded: as the photo's own compressed data everywhere the
// mark does not touch, or afresh.
enum class JpegCopies { keepOriginal, reencode };
inline constexpr std::array allJpegCopies{JpegCopies::keepOriginal, JpegCopies::reencode};
inline constexpr JpegCopies defaultJpegCopies = JpegCopies::keepOriginal;

// What happens when a copy's name is already taken on disk: replace that file, or keep it and
// give the copy the next free numbered name.
enum class ClashPolicy { overwrite, keepBoth };
inline constexpr std::array allClashPolicies{ClashPolicy::overwrite, ClashPolicy::keepBoth};
inline constexpr ClashPolicy defaultClashPolicy = ClashPolicy::overwrite;

// The stored and typed words: "keepOriginal", "reencode"; "overwrite", "keepBoth". Reading
// takes exactly one of them, case-sensitive; anything else gives nothing.
std::string_view rawValue(JpegCopies copies);
std::optional<JpegCopies> jpegCopiesFromRaw(std::string_view raw);
std::string_view rawValue(ClashPolicy policy);
std::optional<ClashPolicy> clashPolicyFromRaw(std::string_view raw);

// The quality, from 0 to 1, of every copy encoded afresh, JPEG (as libjpeg's 95) or HEIC.
inline constexpr double copyQuality = 0.95;

} // namespace orvane
