#pragma once

#include "engine/AtomicFile.h"
#include "engine/CopyOrder.h"
#include "engine/ExportError.h"
#include "engine/PhotoBytes.h"
#include "engine/mark/Mark.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace orvane::stamping {

// A copy's finished bytes, held until they are written: a header and the rest, or one piece.
class ComposedCopy {
public:
    // The whole file in one piece.
    explicit ComposedCopy(std::vector<std::uint8_t> whole);
    // `head` followed by `rest`, whose bytes `owner` keeps.
    ComposedCopy(std::vector<std::uint8_t> head, std::shared_ptr<const void> owner,
                 std::span<const std::uint8_t> rest);

    // The file's bytes, in order.
    std::vector<std::span<const std::uint8_t>> pieces() const;
    std::size_t size() const { return head_.size() + rest_.size(); }

private:
    std::vector<std::uint8_t> head_;
    std::shared_ptr<const void> owner_;
    std::span<const std::uint8_t> rest_;
};

// Composes the watermarked copy an order asks for from the photo's bytes: the photo turned
// upright, the mark drawn where and how the order's placement says (auto colour resolved from
// the photo's own pixels under the mark, as averageLuminance measures them; the placement is
// neither clamped nor snapped here), with the source's metadata and colour profile, every
// orientation field reading 1. A JPEG photo's copy is, by the order's JPEG choice, its own
// compressed data outside the blocks the mark touches (where its size and coding allow a
// perfect turn), or encoded afresh at copyQuality; other photos are encoded at that quality as
// JPEG, or as HEIC (by the photo's extension).
//
// Reads nothing but `photo` and writes nothing: the order's photo path names the photo in
// sentences and gives its extension. Only JPEG, PNG, TIFF and HEIF files are decoded, and
// photos too large to decode within bounded memory are refused from their header with
// cannotRead. Throws ExportError, with the sentences stamp gives. `mark` must not be used by
// another thread meanwhile.
ComposedCopy compose(const CopyOrder& order, const PhotoBytes& photo, Mark& mark);

// Writes the copy's pieces to `descriptor` in order (see writeAll). Throws std::system_error.
void writeTo(int descriptor, const ComposedCopy& copy);

// Puts a complete copy in place in one step, so a failed write leaves no partial file and keeps
// an earlier copy. Under overwrite it replaces whatever is at the output; under keepBoth nothing
// is ever replaced: when something is at the output by the time the copy is complete (another
// program or thread writing into the same folder), the copy goes to the next free name (see
// CopyOrder), asked again as often as needed. The output folder must exist. Returns where the
// copy went; throws ExportError (cannotWrite).
std::filesystem::path place(const CopyOrder& order, const ComposedCopy& copy);
// The same for a copy already written into `file`, made in the output's folder.
std::filesystem::path place(const CopyOrder& order, PendingFile& file);

// Refuses an order whose output is its photo itself (also through a link) with cannotWrite.
void refuseOwnSource(const CopyOrder& order);

// Creates the folder of `output` when it is missing; a failure throws the file system's own
// std::filesystem::filesystem_error.
void ensureFolder(const std::filesystem::path& output);

// The copy an order asks for, composed from the photo at the order's path and put in place. The
// source is never modified, and an output that is the source itself (also through a link) is
// refused with cannotWrite before anything is touched; a photo that cannot be opened as a
// regular file is refused with cannotRead.
//
// Throws ExportError; the output folder is created when missing, and a failure to create it
// throws the file system's own std::filesystem::filesystem_error. `mark` must not be used by
// another thread meanwhile.
std::filesystem::path stamp(const CopyOrder& order, Mark& mark);

} // namespace orvane::stamping
