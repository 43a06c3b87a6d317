#pragma once

#include "engine/ExportError.h"
#include "engine/Mark.h"
#include "engine/Placement.h"

#include <filesystem>

namespace orvane::Exporter {

// Writes one watermarked copy of `input` to `output`: the photo decoded at full size, turned
// upright, the mark drawn where and how `placement` says (its colour already resolved, never
// auto; it is neither clamped nor snapped here), encoded as JPEG at quality 0.95 or as HEIC
// (by the input's extension) with the source's metadata and colour profile, every orientation
// field reading 1.
//
// The copy replaces `output` in one step, so a failed write leaves no partial file and keeps
// an earlier copy. The source is never modified, and an `output` that is the source itself
// (also through a link) is refused with cannotWrite before anything is touched.
//
// Throws ExportError; the output folder is created when missing, and a failure to create it
// throws the file system's own std::filesystem::filesystem_error. `mark` must not be used by
// another thread meanwhile.
void stamp(const std::filesystem::path& input, const std::filesystem::path& output, Mark& mark,
           const Placement& placement);

} // namespace orvane::Exporter
