#include "workers/Tasks.h"

#include "engine/ExportError.h"
#include "engine/PhotoBytes.h"
#include "engine/codecs/PhotoCodecs.h"
#include "engine/jpeg/Thumbnail.h"
#include "engine/mark/Limits.h"
#include "engine/mark/Mark.h"
#include "engine/mark/MarkError.h"
#include "engine/photo/PhotoReader.h"
#include "engine/stamping/Stamper.h"
#include "workers/Requests.h"
#include "workers/SharedMemory.h"

#include <fontconfig/fontconfig.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <set>

namespace orvane::workers {

namespace {

Answer failed(std::vector<std::byte> payload = {}) {
    return {Status::Failed, std::move(payload), {}};
}

Answer readPhoto(Message& request) {
    PhotoRequest asked;
    if (!decode(request.payload, asked) || request.descriptors.size() != 1) {
        return failed();
    }
    const auto bytes = PhotoBytes::map(request.descriptors[0].get(), asked.name);
    if (!bytes) {
        return failed();
    }
    PhotoAnswer answer;
    if (asked.facts) {
        answer.info = photo::info(*bytes);
    }
    Answer reply;
    if (asked.previewPixels > 0) {
        if (const auto preview = photo::preview(*bytes, int(asked.previewPixels))) {
            UniqueFd shared = sharePixels(*preview);
            if (!shared) {
                return failed();
            }
            answer.previewWidth = std::uint32_t(preview->width);
            answer.previewHeight = std::uint32_t(preview->height);
            reply.descriptors.push_back(std::move(shared));
        }
    }
    reply.payload = encode(answer);
    return reply;
}

// The last mark parsed, by the memory file its bytes came in: the program hands the same sealed
// file for every task of a run, so a run parses its mark once in each worker.
struct ParsedMark {
    dev_t device = 0;
    ino_t inode = 0;
    std::shared_ptr<Mark> mark;
};

std::shared_ptr<Mark> markFrom(int fd, const std::string& name, ParsedMark& last) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        return nullptr;
    }
    if (last.mark && last.device == status.st_dev && last.inode == status.st_ino) {
        return last.mark;
    }
    last = {};
    auto bytes = sharedBytes(fd, maxMarkFileBytes);
    if (!bytes) {
        return nullptr;
    }
    // A mark that is not an SVG image throws MarkError, which the caller answers.
    last = {status.st_dev, status.st_ino, std::make_shared<Mark>(name, std::move(*bytes))};
    return last.mark;
}

Answer readMark(Message& request, ParsedMark& last) {
    MarkRequest asked;
    if (!decode(request.payload, asked) || request.descriptors.size() != 1) {
        return failed();
    }
    std::shared_ptr<Mark> mark;
    try {
        mark = markFrom(request.descriptors[0].get(), asked.name, last);
    } catch (const MarkError&) {
        return failed();
    }
    if (!mark) {
        return failed();
    }
    MarkAnswer answer{mark->facts().aspect, mark->facts().supportsColor};
    Answer reply;
    if (asked.color && asked.width > 0 && asked.height > 0) {
        const MarkRaster raster =
            mark->image(*asked.color)->rasterize({0, 0, asked.width, asked.height});
        if (!raster.pixels.empty()) {
            UniqueFd shared = sharePixels(raster.pixels);
            if (!shared) {
                return failed();
            }
            answer.rasterX = raster.x;
            answer.rasterY = raster.y;
            answer.rasterWidth = std::uint32_t(raster.pixels.width);
            answer.rasterHeight = std::uint32_t(raster.pixels.height);
            reply.descriptors.push_back(std::move(shared));
        }
    }
    reply.payload = encode(answer);
    return reply;
}

CopyFailure failureOf(const ExportError& error) {
    switch (error.kind()) {
    case ExportError::Kind::cannotRead:
        return std::string_view(error.what()) == ExportError::missingDecoders(error.path()).what()
                   ? CopyFailure::missingDecoder
                   : CopyFailure::cannotRead;
    case ExportError::Kind::cannotDraw:
        return CopyFailure::cannotDraw;
    case ExportError::Kind::cannotWrite:
        return CopyFailure::cannotWrite;
    }
    return CopyFailure::cannotWrite;
}

Answer writeCopy(Message& request, ParsedMark& last) {
    CopyRequest asked;
    if (!decode(request.payload, asked) || request.descriptors.size() != 3) {
        return failed();
    }
    const auto bytes = PhotoBytes::map(request.descriptors[0].get(), asked.photo);
    if (!bytes) {
        return failed(encode(CopyFailure::cannotRead));
    }
    std::shared_ptr<Mark> mark;
    try {
        mark = markFrom(request.descriptors[1].get(), "mark.svg", last);
    } catch (const MarkError&) {
    }
    if (!mark) {
        return failed(encode(CopyFailure::cannotDraw));
    }
    CopyOrder order;
    order.photo = asked.photo;
    order.output = asked.output;
    order.placement = asked.placement;
    order.jpegCopies = asked.jpegCopies;
    try {
        stamping::writeTo(request.descriptors[2].get(), stamping::compose(order, *bytes, *mark));
    } catch (const ExportError& error) {
        return failed(encode(failureOf(error)));
    } catch (const std::system_error&) {
        return failed(encode(CopyFailure::cannotWrite));
    }
    return {};
}

// The smallest pictures of each kind a mark may embed, drawn once so that their loaders are in
// memory before the worker can open no file.
constexpr const char* warmUpPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8"
    "jx0gAAAABJRU5ErkJggg==";
constexpr const char* warmUpGif = "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

std::string base64(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t group = std::uint32_t(bytes[i]) << 16 |
                                    (i + 1 < bytes.size() ? std::uint32_t(bytes[i + 1]) << 8 : 0) |
                                    (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[group >> 18 & 63];
        out += digits[group >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return out;
}

void drawWarmUpMark() {
    Bitmap grey = Bitmap::allocate(8, 8, 3);
    const jpeg::Encoded jpeg = jpeg::thumbnail(grey, 8, 80);
    const std::string svg =
        std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)") +
        R"(<text x="1" y="15" font-family="sans-serif" font-size="12">Aa</text>)" +
        R"(<image width="4" height="4" href="data:image/png;base64,)" + warmUpPng + R"("/>)" +
        R"(<image width="4" height="4" href="data:image/gif;base64,)" + warmUpGif + R"("/>)" +
        R"(<image width="4" height="4" href="data:image/jpeg;base64,)" + base64(jpeg.span()) +
        R"("/></svg>)";
    Mark mark("warm-up.svg", svg);
    (void)mark.image(MarkColor::white)->rasterize({0, 0, 40, 20});
}

// The folders of every shared library the worker has loaded.
std::set<std::filesystem::path> loadedLibraryFolders() {
    std::set<std::filesystem::path> folders;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            const std::filesystem::path library = info->dlpi_name ? info->dlpi_name : "";
            if (library.is_absolute()) {
                static_cast<std::set<std::filesystem::path>*>(found)->insert(library.parent_path());
            }
            return 0;
        },
        &folders);
    return folders;
}

} // namespace

Tasks photoTasks() {
    auto last = std::make_shared<ParsedMark>();
    return {
        {std::uint32_t(Kind::ReadPhoto),
         [](Message& request, const Containment&) { return readPhoto(request); }},
        {std::uint32_t(Kind::ReadMark),
         [last](Message& request, const Containment&) { return readMark(request, *last); }},
        {std::uint32_t(Kind::WriteCopy),
         [last](Message& request, const Containment&) { return writeCopy(request, *last); }},
    };
}

std::vector<std::filesystem::path> prepareForTasks(bool landlock) {
    // A library that wants a temporary file finds no folder for it, and libvips keeps large
    // decodes in memory, where the address-space limit bounds them, instead of spilling to disk.
    setenv("TMPDIR", "/nonexistent", 1);
    setenv("VIPS_DISC_THRESHOLD", "100g", 1);
    // How many processors there are, which the decoders size their threads by.
    std::vector<std::filesystem::path> readable = {"/sys/devices/system/cpu", "/proc/stat"};
    if (landlock) {
        // Landlock lets the worker read the shared libraries it may still load and nothing else
        // of theirs: so the codec modules load on first need, as in the program, and a run of
        // JPEG photos never pays for libvips.
        for (const auto& folder : loadedLibraryFolders()) {
            readable.push_back(folder);
        }
        readable.push_back(codecs::moduleFolder());
        readable.emplace_back("/etc/ld.so.cache");
    } else {
        // Without it no path opens once the worker is shut in: everything loads now, and a
        // mark drawn once loads the loaders of the pictures a mark may embed.
        try {
            codecs::photoCodecs().startVips();
        } catch (const std::exception&) {
            // Without the module, photos that need it are answered as missing their decoder.
        }
        try {
            (void)codecs::heifCodecs();
        } catch (const std::exception&) {
        }
        try {
            drawWarmUpMark();
        } catch (const std::exception&) {
        }
    }
    if (FcInit() == FcTrue) {
        FcConfig* config = FcConfigGetCurrent();
        // The fonts known now are the fonts there are: the worker can no longer look again.
        FcConfigSetRescanInterval(config, 0);
        FcStrList* folders = FcConfigGetFontDirs(config);
        while (const FcChar8* folder = FcStrListNext(folders)) {
            readable.emplace_back(reinterpret_cast<const char*>(folder));
        }
        FcStrListDone(folders);
    }
    return readable;
}

} // namespace orvane::workers
