#include "engine/mark/Mark.h"

#include "engine/mark/Limits.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace orvane {

namespace {

// The colour check renders the mark this many pixels on its long side: enough to see every
// part of a logo, small enough to cost little beside parsing it.
constexpr double checkSide = 256;

// Pixels with no more alpha than this are not seen (out of 255).
constexpr int visibleAlpha = 8;

// How far from pure white or black a seen pixel's own colour may be, in levels of 255, beyond
// the uncertainty un-premultiplying leaves at low alpha.
constexpr int colorTolerance = 8;

// The bytes as UTF-8, each maximal invalid subpart replaced by one U+FFFD.
std::string repairedUtf8(std::string_view bytes) {
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80; // allowed range of the second byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        }
        std::size_t valid = 1;
        while (length > 0 && valid < length && i + valid < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[i + valid]);
            const bool inRange = valid == 1 ? (next >= low && next <= high) : (next & 0xC0) == 0x80;
            if (!inRange) {
                break;
            }
            ++valid;
        }
        if (length > 0 && valid == length) {
            out.append(bytes.substr(i, length));
        } else {
            out.append(replacement);
        }
        i += valid;
    }
    return out;
}

[[noreturn]] void throwReadError(const std::filesystem::path& file, int error) {
    throw std::filesystem::filesystem_error(
        "Could not read the file", file,
        std::error_code(error != 0 ? error : EIO, std::generic_category()));
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// The whole file, which must be a regular file (after following links) of at most
// maxMarkFileBytes. Nothing for anything else (a FIFO would block, a device never end); a
// file that cannot be opened, or a folder, gives the file system's own error.
std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    // Not blocking, so that opening a FIFO returns at once; it is refused just below.
    Descriptor in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (in.fd < 0) {
        throwReadError(file, errno);
    }
    struct stat status {};
    if (::fstat(in.fd, &status) != 0) {
        throwReadError(file, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        throwReadError(file, EISDIR);
    }
    if (!S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_size) > maxMarkFileBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file may have grown since it was measured; read on up to the limit only.
            if (bytes.size() >= maxMarkFileBytes) {
                char probe = 0;
                const ssize_t more = ::read(in.fd, &probe, 1);
                if (more < 0 && errno == EINTR) {
                    continue;
                }
                if (more != 0) {
                    return std::nullopt;
                }
                return bytes;
            }
            bytes.resize(std::min<std::size_t>(bytes.size() + (1 << 16), maxMarkFileBytes));
        }
        const ssize_t count = ::read(in.fd, bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwReadError(file, errno);
        }
        if (count == 0) {
            bytes.resize(filled);
            return bytes;
        }
        filled += static_cast<std::size_t>(count);
    }
}

std::size_t slot(MarkColor color) {
    return static_cast<std::size_t>(color);
}

// Whether a premultiplied pixel, un-premultiplied, lies within the tolerance of `level` (0 or
// 255) in every channel. Rounding made each channel uncertain by one level before
// un-premultiplying, which becomes 255 / alpha levels after it.
bool near(const std::uint8_t* pixel, int level) {
    const int alpha = pixel[3];
    for (int c = 0; c < 3; ++c) {
        const int distance = std::abs(pixel[c] * 255 - level * alpha); // times alpha
        if (distance > colorTolerance * alpha + 255) {
            return false;
        }
    }
    return true;
}

} // namespace

Mark::Mark(const std::filesystem::path& file)
    : Mark(file, readFile(file)) {}

std::string Mark::readFile(const std::filesystem::path& file) {
    return readWholeFile(file).value_or(std::string());
}

// Bytes beyond what a mark file may hold are refused as such a file is.
Mark::Mark(std::filesystem::path name, std::string bytes)
    : Mark(name, bytes.size() > maxMarkFileBytes ? std::string() : std::move(bytes), std::nullopt) {
}

Mark::Mark(const std::filesystem::path& file, std::string bytes, std::optional<Verdict> known)
    : path_(file)
    , bytes_(std::move(bytes)) {
    // A mark too complex to draw in reasonable time is refused before the renderer sees it
    // (a twin's bytes passed already). A file that is not a regular file of bounded size
    // arrives here empty.
    if (bytes_.empty() || (!known && !withinDrawingLimits(bytes_))) {
        throw MarkError(file);
    }
    svgText_ = repairedUtf8(bytes_);
    // Built from the bytes as read, so an SVG in another declared encoding still loads.
    std::shared_ptr<const MarkImage> loaded = std::make_shared<MarkImage>(bytes_);
    if (loaded->empty()) {
        throw MarkError(file);
    }
    const Size size = loaded->intrinsicSize();
    facts_.aspect = size.width / size.height;
    facts_.supportsColor = known ? known->supportsColor : isRecolorable(*loaded);
    images_.fill(loaded);
    if (facts_.supportsColor) {
        // Auto and invert draw the white silhouette, so only two exist.
        auto white = std::make_shared<MarkImage>(loaded->silhouette({255, 255, 255}));
        images_[slot(MarkColor::automatic)] = white;
        images_[slot(MarkColor::white)] = white;
        images_[slot(MarkColor::invert)] = white;
        images_[slot(MarkColor::black)] = std::make_shared<MarkImage>(loaded->silhouette({}));
    }
}

std::shared_ptr<Mark> Mark::twin() const {
    return std::shared_ptr<Mark>(new Mark(path_, bytes_, Verdict{facts_.supportsColor}));
}

std::shared_ptr<const MarkImage> Mark::image(MarkColor color) const {
    return images_[slot(color)];
}

bool Mark::isRecolorable(const MarkImage& artwork) {
    const Size size = artwork.intrinsicSize();
    const double scale = checkSide / std::max(size.width, size.height);
    const MarkRaster raster = artwork.rasterize({0, 0, size.width * scale, size.height * scale});
    const Bitmap& pixels = raster.pixels;
    if (pixels.empty()) {
        return false;
    }
    bool seen = false;
    bool white = true;
    bool black = true;
    for (int y = 0; y < pixels.height; ++y) {
        const std::uint8_t* pixel = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x, pixel += 4) {
            if (pixel[3] <= visibleAlpha) {
                continue;
            }
            seen = true;
            white = white && near(pixel, 255);
            black = black && near(pixel, 0);
            if (!white && !black) {
                return false;
            }
        }
    }
    return seen;
}

} // namespace orvane
