#include "workers/Work.h"

#include "engine/AtomicFile.h"
#include "engine/ExportError.h"
#include "engine/PhotoLimits.h"
#include "engine/mark/Mark.h"
#include "engine/mark/MarkError.h"
#include "engine/run/Plan.h"
#include "engine/stamping/Stamper.h"
#include "workers/Requests.h"
#include "workers/SharedMemory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

namespace orvane::workers {

namespace fs = std::filesystem;

namespace {

// How long one task may take: the slowest photos a current camera makes take seconds of the
// processor, on several threads, and no photo or mark should need more than this.
constexpr unsigned taskCpuSeconds = 60;
constexpr std::chrono::milliseconds taskDeadline{120'000};
// Room for the photos cameras make with a wide margin (a 96-megapixel JPEG and a 16-bit TIFF
// of 24 megapixels are stamped within 768 MiB); a worker that needs more is stopped there,
// however the input makes it grow.
constexpr std::uint64_t workerAddressSpace = std::uint64_t(2) << 30;

// The photo opened for a worker to read: a regular file, after following links, opened
// without blocking so that a FIFO named like a photo cannot hold the program.
UniqueFd openPhoto(const fs::path& photo) {
    UniqueFd file(::open(photo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    return file;
}

std::string fileName(const fs::path& path) {
    return path.filename().string();
}

// The sentence of a copy that was not written, made here from what the worker said and the
// program's own paths.
std::string copySentence(const Outcome& outcome, const CopyOrder& order) {
    if (outcome.ending == Outcome::Ending::NoWorker) {
        return "Could not read " + fileName(order.photo) + ": the photo reader could not start.";
    }
    CopyFailure failure = CopyFailure::cannotRead;
    if (outcome.ending == Outcome::Ending::Answered && outcome.status == Status::Failed) {
        decode(outcome.payload, failure);
    }
    switch (failure) {
    case CopyFailure::cannotDraw:
        return ExportError::cannotDraw(order.photo).what();
    case CopyFailure::cannotWrite:
        return ExportError::cannotWrite(order.output).what();
    case CopyFailure::missingDecoder:
        return ExportError::missingDecoders(order.photo).what();
    case CopyFailure::cannotRead:
        break;
    }
    return ExportError::cannotRead(order.photo).what();
}

} // namespace

fs::path workerProgram() {
    if (const char* chosen = std::getenv("ORVANE_WORKER"); chosen && *chosen) {
        return chosen;
    }
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path("orvane-worker") : self.parent_path() / "orvane-worker";
}

PoolOptions workerOptions(unsigned count) {
    PoolOptions options;
    options.program = workerProgram();
    options.workers = std::max(1u, count);
    options.addressSpace = workerAddressSpace;
    options.taskCpuSeconds = taskCpuSeconds;
    options.taskDeadline = taskDeadline;
    return options;
}

PhotoReading readPhoto(Pool& pool, const fs::path& photo, int previewPixels, bool facts) {
    const UniqueFd file = openPhoto(photo);
    if (!file) {
        return {};
    }
    const PhotoRequest request{photo.string(), std::uint32_t(std::max(previewPixels, 0)), facts};
    const int handed[] = {file.get()};
    Outcome outcome = pool.run(std::uint32_t(Kind::ReadPhoto), encode(request), handed);
    PhotoAnswer answer;
    if (!outcome.done() || !decode(outcome.payload, answer)) {
        return {};
    }
    PhotoReading reading;
    reading.info = std::move(answer.info);
    if (answer.previewWidth > 0 && outcome.descriptors.size() == 1 &&
        std::max(answer.previewWidth, answer.previewHeight) <= request.previewPixels) {
        reading.preview = mapSharedPixels(outcome.descriptors[0].get(), int(answer.previewWidth),
                                          int(answer.previewHeight), 3);
    }
    return reading;
}

MarkReading readMark(Pool& pool, const fs::path& file) {
    std::string bytes;
    try {
        bytes = Mark::readFile(file);
    } catch (const fs::filesystem_error& error) {
        return {nullptr, run::describe(error)};
    } catch (const std::exception&) {
    }
    if (bytes.empty()) {
        return {nullptr, MarkError(file).what()};
    }
    auto mark = std::make_shared<SharedMark>();
    mark->path = file;
    mark->bytes = shareBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    const MarkRequest request{file.string(), std::nullopt, 0, 0};
    const int handed[] = {mark->bytes.get()};
    MarkAnswer answer;
    if (!mark->bytes) {
        return {nullptr, ExportError::cannotRead(file).what()};
    }
    Outcome outcome = pool.run(std::uint32_t(Kind::ReadMark), encode(request), handed);
    if (!outcome.done() || !decode(outcome.payload, answer)) {
        return {nullptr, MarkError(file).what()};
    }
    mark->aspect = answer.aspect;
    mark->supportsColor = answer.supportsColor;
    return {std::move(mark), {}};
}

std::optional<MarkRaster> drawMark(Pool& pool, const SharedMark& mark, MarkColor color, Size size) {
    if (!(size.width > 0 && size.height > 0 && size.width <= photo::maxSide &&
          size.height <= photo::maxSide)) {
        return std::nullopt;
    }
    const MarkRequest request{mark.path.string(), color, size.width, size.height};
    const int handed[] = {mark.bytes.get()};
    Outcome outcome = pool.run(std::uint32_t(Kind::ReadMark), encode(request), handed);
    MarkAnswer answer;
    // The raster covers the whole pixels of the size asked for, and no more.
    if (!outcome.done() || !decode(outcome.payload, answer) || answer.rasterWidth == 0 ||
        outcome.descriptors.size() != 1 || answer.rasterWidth > std::ceil(size.width) + 1 ||
        answer.rasterHeight > std::ceil(size.height) + 1) {
        return std::nullopt;
    }
    auto pixels = mapSharedPixels(outcome.descriptors[0].get(), int(answer.rasterWidth),
                                  int(answer.rasterHeight), 4);
    if (!pixels) {
        return std::nullopt;
    }
    return MarkRaster{answer.rasterX, answer.rasterY, std::move(*pixels)};
}

run::CopyOutcome writeCopy(Pool& pool, const CopyOrder& order, const SharedMark& mark) {
    try {
        stamping::refuseOwnSource(order);
        const UniqueFd photo = openPhoto(order.photo);
        if (!photo) {
            return {{}, ExportError::cannotRead(order.photo).what()};
        }
        stamping::ensureFolder(order.output);
        PendingFile pending(order.output.has_parent_path() ? order.output.parent_path()
                                                           : fs::path("."));
        const CopyRequest request{order.photo.string(), order.output.string(), order.placement,
                                  order.jpegCopies};
        const int handed[] = {photo.get(), mark.bytes.get(), pending.descriptor()};
        const Outcome outcome = pool.run(std::uint32_t(Kind::WriteCopy), encode(request), handed);
        if (!outcome.done()) {
            return {{}, copySentence(outcome, order)};
        }
        return {stamping::place(order, pending), {}};
    } catch (const ExportError& error) {
        return {{}, error.what()};
    } catch (const fs::filesystem_error& error) {
        return {{}, run::describe(error)};
    } catch (...) {
        return {{}, ExportError::cannotWrite(order.output).what()};
    }
}

} // namespace orvane::workers
