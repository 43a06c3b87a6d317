#pragma once

#include "engine/CopyOrder.h"
#include "engine/ExportError.h"
#include "engine/mark/Mark.h"

#include <filesystem>

namespace orvane::stamping {

// Writes the watermarked copy an order asks for: the photo turned upright, the mark drawn
// where and how the order's placement says (auto colour resolved from the photo's own pixels
// under the mark, as averageLuminance measures them; the placement is neither clamped nor
// snapped here), with the source's metadata and colour profile, every orientation field
// reading 1. A JPEG photo's copy is, by the order's JPEG choice, its own compressed data
// outside the blocks the mark touches (where its size and coding allow a perfect turn), or
// encoded afresh at copyQuality; other photos are encoded at that quality as JPEG, or as HEIC
// (by the photo's extension).
//
// The copy is put in place in one step, so a failed write leaves no partial file and keeps an
// earlier copy. Under overwrite it replaces whatever is at the output; under keepBoth nothing
// is ever replaced: when something is at the output by the time the copy is complete (another
// program or thread writing into the same folder), the copy goes to the next free name (see
// CopyOrder), asked again as often as needed. Returns where the copy went.
//
// The source is never modified, and an output that is the source itself (also through a
// link) is refused with cannotWrite before anything is touched. Only JPEG, PNG, TIFF and HEIF
// files are decoded, and photos too large to decode within bounded memory are refused from
// their header with cannotRead.
//
// Throws ExportError; the output folder is created when missing, and a failure to create it
// throws the file system's own std::filesystem::filesystem_error. `mark` must not be used by
// another thread meanwhile.
std::filesystem::path stamp(const CopyOrder& order, Mark& mark);

} // namespace orvane::stamping
