#pragma once

#include "engine/CopyOrder.h"
#include "engine/MarkColor.h"
#include "engine/mark/MarkImage.h"
#include "engine/photo/PhotoInfo.h"
#include "engine/run/Copy.h"
#include "workers/Pool.h"
#include "workers/UniqueFd.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// The program's side of the work on untrusted files: every photo and mark is opened by the
// program, handed to a worker of the pool as a descriptor, and read, drawn or stamped there.
// The program gets facts, pixels or a copy, or the sentence why not; nothing a worker does can
// end the program, and a worker that fails is replaced for the next task.
namespace orvane::workers {

// The worker program beside the running one (the folder of /proc/self/exe), unless the
// environment's ORVANE_WORKER names another, as the tests do.
std::filesystem::path workerProgram();

// The pool the app and the batch tool run: `count` workers of workerProgram() with the limits
// every task of theirs is held to.
PoolOptions workerOptions(unsigned count);

// A photo's facts and preview, each absent when the photo cannot give it.
struct PhotoReading {
    std::optional<PhotoInfo> info;
    std::optional<Bitmap> preview;
};
PhotoReading readPhoto(Pool& pool, const std::filesystem::path& photo, int previewPixels,
                       bool facts = true);

// A mark as the program holds it: its bytes as read once, sealed, which every task is handed,
// and what a worker found them to be.
struct SharedMark {
    std::filesystem::path path;
    UniqueFd bytes;
    double aspect = 1;
    bool supportsColor = false;
};

// The mark at `file`, or the sentence why it is not one: the file system's words, or "Could not
// read NAME as an SVG." for bytes no worker could parse and draw.
struct MarkReading {
    std::shared_ptr<const SharedMark> mark;
    std::string problem;
};
MarkReading readMark(Pool& pool, const std::filesystem::path& file);

// The mark drawn by a worker in `color`, scaled to `size` pixels. Nothing when it cannot be.
std::optional<MarkRaster> drawMark(Pool& pool, const SharedMark& mark, MarkColor color, Size size);

// One stamped copy: composed and written by a worker into a temporary file beside the output,
// then put in place here by the order's clash policy. A failure of any kind is the photo's
// sentence, and leaves no file behind.
run::CopyOutcome writeCopy(Pool& pool, const CopyOrder& order, const SharedMark& mark);

} // namespace orvane::workers
