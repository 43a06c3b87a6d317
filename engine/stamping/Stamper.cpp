#include "engine/stamping/Stamper.h"

#include "engine/AtomicFile.h"
#include "engine/PlacementGeometry.h"
#include "engine/codecs/PhotoCodecs.h"
#include "engine/codecs/heif/Reading.h"
#include "engine/codecs/heif/Writer.h"
#include "engine/jpeg/Codec.h"
#include "engine/jpeg/Lossless.h"
#include "engine/jpeg/Thumbnail.h"
#include "engine/metadata/JpegCarry.h"
#include "engine/metadata/MetadataCopy.h"
#include "engine/photo/Luminance.h"
#include "engine/photo/PhotoFile.h"
#include "engine/stamping/OutputNames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace orvane::stamping {

namespace fs = std::filesystem;

namespace {

// libjpeg's scale for the one quality of every copy encoded afresh.
constexpr int jpegQuality = static_cast<int>(copyQuality * 100 + 0.5);
constexpr int thumbnailSide = 160;

bool sameFile(const fs::path& input, const fs::path& output) {
    std::error_code error;
    if (fs::equivalent(input, output, error)) {
        return true;
    }
    std::error_code inputError;
    std::error_code outputError;
    const fs::path a = fs::weakly_canonical(input, inputError);
    const fs::path b = fs::weakly_canonical(output, outputError);
    return !inputError && !outputError && a == b;
}

// Where the mark goes: its exact rectangle from the size rule and the whole pixels it touches
// inside the photo. Only that box is ever drawn on.
struct MarkBox {
    Rect rect;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
};

MarkBox markBox(int photoWidth, int photoHeight, const Mark& mark, const Placement& placement) {
    const Size photo{static_cast<double>(photoWidth), static_cast<double>(photoHeight)};
    const Rect rect = geometry::markRect(placement, photo, mark.facts().aspect);
    const double left = std::clamp(std::floor(rect.x), 0.0, photo.width);
    const double top = std::clamp(std::floor(rect.y), 0.0, photo.height);
    const double right = std::clamp(std::ceil(rect.x + rect.width), 0.0, photo.width);
    const double bottom = std::clamp(std::ceil(rect.y + rect.height), 0.0, photo.height);
    // Written so that a placement with a value that is not a number draws nothing.
    if (!(placement.opacity > 0) || !(right > left) || !(bottom > top)) {
        return {rect};
    }
    return {rect, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

// The colour auto stands for on this photo: black where the pixels under the mark are light,
// white where they are dark, measured on the pixels decoded for the stamp itself.
MarkColor autoColor(const Bitmap& pixels, const MarkBox& box, const Mark& mark) {
    if (!mark.facts().supportsColor || pixels.empty()) {
        return MarkColor::white;
    }
    const Rect under{(box.rect.x - box.left) / pixels.width, (box.rect.y - box.top) / pixels.height,
                     box.rect.width / pixels.width, box.rect.height / pixels.height};
    return photo::colorOver(pixels, under);
}

// The mark drawn onto `pixels`, which hold the box's part of the photo.
void drawMark(Bitmap& pixels, const MarkBox& box, Mark& mark, Placement placement) {
    if (placement.color == MarkColor::automatic) {
        placement.color = autoColor(pixels, box, mark);
    }
    const BlendMode mode =
        placement.color == MarkColor::invert ? BlendMode::difference : BlendMode::normal;
    mark.image(placement.color)
        ->draw(pixels,
               Rect{box.rect.x - box.left, box.rect.y - box.top, box.rect.width, box.rect.height},
               placement.opacity, mode);
}

// The encoded pixels with the metadata. A JPEG photo's own header blocks are carried byte for
// byte where they can be; otherwise the header is built from what exiv2 read.
ComposedCopy withMetadata(const PhotoBytes& photo, jpeg::Encoded encoded, const std::string& icc,
                          const MetadataCopy& metadata, Size upright,
                          const Bitmap* eighth = nullptr) {
    const std::span<const std::uint8_t> pixels = encoded.span();
    // A fresh thumbnail, made from the stamped copy itself: from its eighth when that is at
    // hand and large enough, else by decoding the copy at a fraction of its size.
    jpeg::Encoded thumbnail;
    if (metadata.hadThumbnail()) {
        thumbnail = eighth && std::max(eighth->width, eighth->height) >= thumbnailSide
                        ? jpeg::thumbnail(*eighth, thumbnailSide, 80)
                        : jpeg::thumbnail(pixels, thumbnailSide, 80);
    }
    std::optional<MetadataCopy::JpegFile> file =
        carriedJpegHeader(photo.bytes(), pixels, icc, metadata, upright, thumbnail.span());
    if (!file) {
        file = metadata.embeddedInJpeg(pixels, icc, thumbnail.span());
    }
    const std::span<const std::uint8_t> rest = pixels.subspan(file->restAt);
    return ComposedCopy(std::move(file->head), std::shared_ptr<const void>(std::move(encoded.data)),
                        rest);
}

// Runs one stage of stamping: whatever a library throws in it (its own errors, running out of
// memory) becomes that stage's error, so only the engine's sentences leave it.
template <typename Work>
auto stage(const ExportError& failure, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const codecs::Unavailable&) {
        throw ExportError::missingDecoders(failure.path());
    } catch (const std::exception&) {
        throw failure;
    }
}

// The mark composed onto the canvas: the box is taken into memory, drawn on and put back, so
// a large photo is never held twice. A photo read while its copy is encoded is read here first
// (the box's pixels), so a damaged one fails here as unreadable.
void drawOn(codecs::Canvas& canvas, const fs::path& input, Mark& mark, const Placement& placement) {
    const MarkBox box = markBox(canvas.width(), canvas.height(), mark, placement);
    if (box.empty()) {
        return;
    }
    Bitmap pixels = stage(canvas.readWhileEncoded() ? ExportError::cannotRead(input)
                                                    : ExportError::cannotDraw(input),
                          [&] { return canvas.box(box.left, box.top, box.width, box.height); });
    stage(ExportError::cannotDraw(input), [&] {
        drawMark(pixels, box, mark, placement);
        canvas.put(pixels, box.left, box.top);
    });
}

// A colour JPEG to a JPEG copy: its YCbCr samples decoded once, the mark drawn on the pixels of
// its box only, the samples encoded straight from memory while being turned upright. False
// when this JPEG needs the general path (grey, CMYK, unusual sampling).
std::optional<ComposedCopy> composedDirectly(const CopyOrder& order, const PhotoBytes& photo,
                                             Mark& mark, MetadataCopy& metadata) {
    std::optional<jpeg::Raw> raw =
        stage(ExportError::cannotRead(order.photo), [&] { return jpeg::decodeRaw(photo.bytes()); });
    if (!raw) {
        return std::nullopt;
    }
    const int orientation = metadata.orientation();
    const int width = jpeg::uprightWidth(*raw, orientation);
    const int height = jpeg::uprightHeight(*raw, orientation);

    const MarkBox box = markBox(width, height, mark, order.placement);
    jpeg::Patch patch;
    if (!box.empty()) {
        patch = stage(ExportError::cannotDraw(order.photo), [&] {
            return jpeg::patch(*raw, orientation, box.left, box.top, box.width, box.height,
                               [&](Bitmap& pixels, int left, int top) {
                                   MarkBox at = box;
                                   at.left = left;
                                   at.top = top;
                                   drawMark(pixels, at, mark, order.placement);
                               });
        });
    }

    return stage(ExportError::cannotWrite(order.output), [&] {
        const Size upright{static_cast<double>(width), static_cast<double>(height)};
        metadata.makeUpright(upright, orientation != 1);
        jpeg::Encoded pixels = jpeg::encodeUpright(*raw, orientation, patch, jpegQuality);
        const std::string icc = std::move(raw->icc);
        raw.reset();
        return withMetadata(photo, std::move(pixels), icc, metadata, upright);
    });
}

// A colour or grey JPEG to a JPEG copy that is its own compressed data outside the mark's
// blocks. Nothing when the photo needs another path (see stampLosslessly).
std::optional<ComposedCopy> composedLosslessly(const CopyOrder& order, const PhotoBytes& photo,
                                               Mark& mark, MetadataCopy& metadata) {
    const int orientation = metadata.orientation();
    MarkBox box;
    // What this path cannot do (a coding the library reads only partly, running out of
    // memory) is left to the decode-and-encode path, which reports its own failure.
    std::optional<jpeg::Lossless> copy;
    try {
        copy = jpeg::stampLosslessly(
            photo.bytes(), orientation,
            [&](int width, int height) {
                box = markBox(width, height, mark, order.placement);
                return box.empty() ? jpeg::Box{}
                                   : jpeg::Box{box.left, box.top, box.width, box.height};
            },
            [&](Bitmap& pixels, int left, int top) {
                MarkBox at = box;
                at.left = left;
                at.top = top;
                drawMark(pixels, at, mark, order.placement);
            });
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!copy) {
        return std::nullopt;
    }
    return stage(ExportError::cannotWrite(order.output), [&] {
        const Size upright{static_cast<double>(copy->width), static_cast<double>(copy->height)};
        metadata.makeUpright(upright, orientation != 1);
        return withMetadata(photo, std::move(copy->jpeg), copy->icc, metadata, upright,
                            &copy->eighth);
    });
}

// Any other source, or a HEIC copy, through the photo codecs.
ComposedCopy composedOnCanvas(const CopyOrder& order, const PhotoBytes& photo,
                              photo::Decoder decoder, Mark& mark, MetadataCopy& metadata) {
    std::unique_ptr<codecs::Canvas> canvas = stage(ExportError::cannotRead(order.photo), [&] {
        return codecs::photoCodecs().decode(photo, decoder);
    });
    stage(ExportError::cannotDraw(order.photo), [&] { canvas->makeUpright(); });
    drawOn(*canvas, order.photo, mark, order.placement);
    const int width = canvas->width();
    const int height = canvas->height();
    const bool heic = outputType(order.photo).format == ImageFormat::heic;
    std::optional<jpeg::Encoded> pixels;
    if (!heic) {
        // Encoding reads the rest of a photo read while encoded.
        pixels = stage(canvas->readWhileEncoded() ? ExportError::cannotRead(order.photo)
                                                  : ExportError::cannotWrite(order.output),
                       [&] { return canvas->jpeg(jpegQuality); });
    }

    return stage(ExportError::cannotWrite(order.output), [&] {
        const Size upright{static_cast<double>(width), static_cast<double>(height)};
        metadata.makeUpright(upright, canvas->rotated());
        if (heic) {
            HeicOptions options{
                .quality = copyQuality,
                .icc = canvas->icc(),
                .exif = metadata.exifBlock(),
                .xmp = metadata.xmpPacketAlone(), // extended XMP is a JPEG's alone
                .coding = {},
            };
            // The copy's samples are coded with its own matrix; its RGB values are the
            // source's, in the source's primaries and transfer.
            if (canvas->sourceEncoding()) {
                options.coding = heicCodingOf(photo).value_or(HeicCoding{});
            }
            // The canvas goes to the encoder a strip at a time, never whole as RGB.
            std::vector<std::uint8_t> file = encodeHeic(
                width, height,
                [&](int first, int count, std::uint8_t* rows, std::size_t stride) {
                    canvas->rows(first, count, rows, stride);
                },
                options);
            canvas.reset();
            return ComposedCopy(std::move(file));
        }
        const std::string icc = canvas->icc();
        canvas.reset();
        return withMetadata(photo, std::move(*pixels), icc, metadata, upright);
    });
}

} // namespace

ComposedCopy::ComposedCopy(std::vector<std::uint8_t> whole)
    : head_(std::move(whole)) {}

ComposedCopy::ComposedCopy(std::vector<std::uint8_t> head, std::shared_ptr<const void> owner,
                           std::span<const std::uint8_t> rest)
    : head_(std::move(head))
    , owner_(std::move(owner))
    , rest_(rest) {}

std::vector<std::span<const std::uint8_t>> ComposedCopy::pieces() const {
    if (rest_.empty()) {
        return {head_};
    }
    return {head_, rest_};
}

ComposedCopy compose(const CopyOrder& order, const PhotoBytes& photo, Mark& mark) {
    // What is not a photo, or one too large to decode, is refused before it is decoded.
    // Only photos that need them load the codecs: a JPEG's header is read directly.
    const photo::Decoder decoder = stage(ExportError::cannotRead(order.photo), [&] {
        const auto header = photo::readHeader(photo);
        if (!header) {
            throw std::runtime_error("not a photo that may be decoded");
        }
        return header->decoder;
    });
    // A HEIF's metadata is read by the HEIF codecs, which may be missing.
    MetadataCopy metadata =
        stage(ExportError::cannotRead(order.photo), [&] { return MetadataCopy::read(photo); });
    // The direct path takes the orientation from exiv2; when exiv2 cannot read the file,
    // libvips' own reading of it decides.
    if (outputType(order.photo).format == ImageFormat::jpeg && decoder == photo::Decoder::jpeg &&
        metadata.parsed()) {
        if (order.jpegCopies == JpegCopies::keepOriginal) {
            if (auto copy = composedLosslessly(order, photo, mark, metadata)) {
                return std::move(*copy);
            }
        }
        if (auto copy = composedDirectly(order, photo, mark, metadata)) {
            return std::move(*copy);
        }
    }
    return composedOnCanvas(order, photo, decoder, mark, metadata);
}

void writeTo(int descriptor, const ComposedCopy& copy) {
    writeAll(descriptor, copy.pieces());
}

fs::path place(const CopyOrder& order, PendingFile& file) {
    return stage(ExportError::cannotWrite(order.output), [&] {
        if (order.clash != ClashPolicy::keepBoth) {
            return file.commit(order.output);
        }
        // Beside what is there, at the next name free on disk and in the run.
        return file.commitNew(order.output, [&order] {
            return runOutputPath(order.candidate, true, [&order](const fs::path& path) {
                return order.givenInRun && order.givenInRun->contains(path);
            });
        });
    });
}

fs::path place(const CopyOrder& order, const ComposedCopy& copy) {
    return stage(ExportError::cannotWrite(order.output), [&] {
        PendingFile file(folderOf(order.output));
        writeTo(file.descriptor(), copy);
        return place(order, file);
    });
}

void refuseOwnSource(const CopyOrder& order) {
    if (sameFile(order.photo, order.output)) {
        throw ExportError::cannotWrite(order.output);
    }
}

void ensureFolder(const fs::path& output) {
    if (output.has_parent_path()) {
        fs::create_directories(output.parent_path()); // its own error reaches the caller
    }
}

fs::path stamp(const CopyOrder& order, Mark& mark) {
    refuseOwnSource(order);
    std::optional<ComposedCopy> copy;
    {
        // The photo's mapping is let go before its copy is written.
        const std::optional<PhotoBytes> photo = stage(ExportError::cannotRead(order.photo),
                                                      [&] { return PhotoBytes::map(order.photo); });
        if (!photo) {
            throw ExportError::cannotRead(order.photo);
        }
        copy.emplace(compose(order, *photo, mark));
    }
    ensureFolder(order.output);
    return place(order, *copy);
}

} // namespace orvane::stamping
