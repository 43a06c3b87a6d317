#pragma once

#include "engine/ExportError.h"
#include "engine/Placement.h"
#include "engine/mark/Mark.h"

#include <filesystem>
#include <functional>

namespace orvane {

// How the copy of a JPEG photo is encoded: as the photo's own compressed data everywhere the
// mark does not touch, or afresh at quality 0.95.
enum class JpegCopies { keepOriginal, reencode };

} // namespace orvane

namespace orvane::stamping {

// Writes one watermarked copy of `input` to `output`: the photo turned upright, the mark drawn
// where and how `placement` says (auto colour resolved from the photo's own pixels under the
// mark, as averageLuminance measures them; the placement is neither clamped nor snapped here), with
// the source's metadata and colour profile, every orientation field reading 1. A JPEG photo's copy
// is, by `jpegCopies`, its own compressed data outside the blocks the mark touches (where its size
// and coding allow a perfect turn), or encoded afresh at quality 0.95; other photos are encoded at
// that quality as JPEG, or as HEIC (by the input's extension).
//
// The copy is put in place in one step, so a failed write leaves no partial file and keeps an
// earlier copy. Without `nextFree` it replaces whatever is at `output`. With it, nothing is ever
// replaced: when something is at `output` by the time the copy is complete (another program or
// thread writing into the same folder), the copy goes to the name `nextFree` gives, asked again
// as often as needed. Returns where the copy went.
//
// The source is never modified, and an `output` that is the source itself (also through a
// link) is refused with cannotWrite before anything is touched. Only JPEG, PNG, TIFF and HEIF
// files are decoded, and photos too large to decode within bounded memory are refused from
// their header with cannotRead.
//
// Throws ExportError; the output folder is created when missing, and a failure to create it
// throws the file system's own std::filesystem::filesystem_error. `mark` must not be used by
// another thread meanwhile.
std::filesystem::path stamp(const std::filesystem::path& input, const std::filesystem::path& output,
                            Mark& mark, const Placement& placement,
                            const std::function<std::filesystem::path()>& nextFree = {},
                            JpegCopies jpegCopies = JpegCopies::keepOriginal);

} // namespace orvane::stamping
