/*
 * Writes each request and answer through PayloadWriter in a fixed field order and reads them back
 * through PayloadReader in the same order. Each decode succeeds only if every field reads, the
 * reader finishes with nothing left over, and the values pass range checks. Enums travel as 32-bit
 * numbers and come back only through a table or an explicit range, so unknown numbers are refused.
 * An optional value travels as a flag or a sentinel ahead of its fields. Changing the order on one
 * side means changing the matching encode or decode on the other.
 */
#include "workers/Requests.h"

#include "engine/PhotoLimits.h"
#include "workers/Payload.h"

#include <cmath>

namespace orvane::workers {

namespace {

// Stands for no colour in a MarkRequest's colour field; decode tests for it before any table
// lookup.
constexpr std::uint32_t none = 0xffffffff;
// Longer than any format label, camera name or day the engine makes.
constexpr std::size_t maxFactBytes = 256;

bool isSide(double value) {
    // Accepts a finite pixel side from 1 to photo::maxSide inclusive, so 0.5, 0 or NaN is refused.
    return std::isfinite(value) && value >= 1 && value <= photo::maxSide;
}

bool isFraction(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

template <typename Enum, std::size_t N>
bool enumFrom(std::uint32_t raw, const std::array<Enum, N>& all, Enum& value) {
    if (raw >= N) {
        return false;
    }
    value = all[raw];
    return true;
}

constexpr std::array<JpegCopies, 2> allJpegCopies{JpegCopies::keepOriginal, JpegCopies::reencode};

} // namespace

std::vector<std::byte> encode(const PhotoRequest& request) {
    PayloadWriter out;
    // Field order: name, preview size, facts flag as 0 or 1.
    out.text(request.name).u32(request.previewPixels).u32(request.facts ? 1 : 0);
    return out.bytes();
}

bool decode(std::span<const std::byte> payload, PhotoRequest& request) {
    PayloadReader in(payload);
    std::uint32_t facts = 0;
    // The comma expression sets request.facts only after the flag has proven to be 0 or 1, then
    // yields in.finished(); a flag of 2 fails before anything is set.
    return in.text(request.name, maxPathBytes) && in.u32(request.previewPixels) && in.u32(facts) &&
           facts <= 1 && (request.facts = facts == 1, in.finished());
}

std::vector<std::byte> encode(const PhotoAnswer& answer) {
    PayloadWriter out;
    // A presence flag comes first; the info fields follow only when it is 1.
    out.u32(answer.info ? 1 : 0);
    if (answer.info) {
        out.f64(answer.info->pixelSize.width)
            .f64(answer.info->pixelSize.height)
            .text(answer.info->kind)
            .optionalText(answer.info->camera)
            .optionalText(answer.info->taken);
    }
    out.u32(answer.previewWidth).u32(answer.previewHeight);
    return out.bytes();
}

bool decode(std::span<const std::byte> payload, PhotoAnswer& answer) {
    PayloadReader in(payload);
    std::uint32_t hasInfo = 0;
    if (!in.u32(hasInfo) || hasInfo > 1) {
        return false;
    }
    // Reset so that an answer without info leaves no value from an earlier decode.
    answer.info.reset();
    if (hasInfo == 1) {
        PhotoInfo info;
        // Each side is range-checked right after it is read, before any text is read.
        if (!in.f64(info.pixelSize.width) || !in.f64(info.pixelSize.height) ||
            !isSide(info.pixelSize.width) || !isSide(info.pixelSize.height) ||
            !in.text(info.kind, maxFactBytes) || !in.optionalText(info.camera, maxFactBytes) ||
            !in.optionalText(info.taken, maxFactBytes)) {
            return false;
        }
        answer.info = std::move(info);
    }
    // The preview sizes must be both zero or both nonzero, so 640 by 0 is refused; neither side
    // may exceed photo::maxSide.
    return in.u32(answer.previewWidth) && in.u32(answer.previewHeight) && in.finished() &&
           (answer.previewWidth == 0) == (answer.previewHeight == 0) &&
           answer.previewWidth <= photo::maxSide && answer.previewHeight <= photo::maxSide;
}

std::vector<std::byte> encode(const MarkRequest& request) {
    PayloadWriter out;
    out.text(request.name)
        .u32(request.color ? std::uint32_t(*request.color) : none)
        .f64(request.width)
        .f64(request.height);
    return out.bytes();
}

bool decode(std::span<const std::byte> payload, MarkRequest& request) {
    PayloadReader in(payload);
    std::uint32_t color = 0;
    // Every field is read and the end is checked before the colour is interpreted, so trailing
    // bytes fail even with a valid colour.
    if (!in.text(request.name, maxPathBytes) || !in.u32(color) || !in.f64(request.width) ||
        !in.f64(request.height) || !in.finished()) {
        return false;
    }
    request.color.reset();
    if (color != none) {
        MarkColor known{};
        if (!enumFrom(color, allMarkColors, known)) {
            return false;
        }
        request.color = known;
    }
    // Zero is allowed for no raster; negative, NaN or larger than photo::maxSide is not.
    return isFraction(request.width, 0, photo::maxSide) &&
           isFraction(request.height, 0, photo::maxSide);
}

std::vector<std::byte> encode(const MarkAnswer& answer) {
    PayloadWriter out;
    out.f64(answer.aspect)
        .u32(answer.supportsColor ? 1 : 0)
        .u32(std::uint32_t(answer.rasterX))
        .u32(std::uint32_t(answer.rasterY))
        .u32(answer.rasterWidth)
        .u32(answer.rasterHeight);
    return out.bytes();
}

bool decode(std::span<const std::byte> payload, MarkAnswer& answer) {
    PayloadReader in(payload);
    std::uint32_t supports = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    if (!in.f64(answer.aspect) || !in.u32(supports) || !in.u32(x) || !in.u32(y) ||
        !in.u32(answer.rasterWidth) || !in.u32(answer.rasterHeight) || !in.finished()) {
        return false;
    }
    // The fields are filled before the range checks below, so a false result may leave the answer
    // partly written; callers use it only on true.
    answer.supportsColor = supports == 1;
    answer.rasterX = std::int32_t(x);
    answer.rasterY = std::int32_t(y);
    // A mark's proportions are those of a drawable picture: not a line, not a point.
    return supports <= 1 && isFraction(answer.aspect, 1.0 / photo::maxSide, photo::maxSide) &&
           (answer.rasterWidth == 0) == (answer.rasterHeight == 0) &&
           answer.rasterWidth <= photo::maxSide && answer.rasterHeight <= photo::maxSide &&
           std::abs(answer.rasterX) <= 1 && std::abs(answer.rasterY) <= 1;
}

std::vector<std::byte> encode(const CopyRequest& request) {
    PayloadWriter out;
    // Field order: photo path, output path, four placement numbers, colour, JPEG copy choice.
    out.text(request.photo)
        .text(request.output)
        .f64(request.placement.centerX)
        .f64(request.placement.centerY)
        .f64(request.placement.opacity)
        .f64(request.placement.sizePercent)
        .u32(std::uint32_t(request.placement.color))
        .u32(std::uint32_t(request.jpegCopies));
    return out.bytes();
}

bool decode(std::span<const std::byte> payload, CopyRequest& request) {
    PayloadReader in(payload);
    std::uint32_t color = 0;
    std::uint32_t copies = 0;
    // The enum lookups come last, so an out-of-range colour or copy choice fails the whole decode.
    return in.text(request.photo, maxPathBytes) && in.text(request.output, maxPathBytes) &&
           in.f64(request.placement.centerX) && in.f64(request.placement.centerY) &&
           in.f64(request.placement.opacity) && in.f64(request.placement.sizePercent) &&
           in.u32(color) && in.u32(copies) && in.finished() &&
           enumFrom(color, allMarkColors, request.placement.color) &&
           enumFrom(copies, allJpegCopies, request.jpegCopies);
}

std::vector<std::byte> encode(CopyFailure failure) {
    PayloadWriter out;
    out.u32(std::uint32_t(failure));
    return out.bytes();
}

bool decode(std::span<const std::byte> payload, CopyFailure& failure) {
    PayloadReader in(payload);
    std::uint32_t raw = 0;
    // Accepts 1 to 4, the range the CopyFailure enumerators cover, from cannotRead up to
    // missingDecoder; 0 or 5 is refused.
    if (!in.u32(raw) || !in.finished() || raw < 1 || raw > 4) {
        return false;
    }
    failure = CopyFailure(raw);
    return true;
}

} // namespace orvane::workers
