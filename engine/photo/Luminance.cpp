#include "engine/photo/Luminance.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace orvane::photo {

namespace {

constexpr double unmeasurable = 0.5;
constexpr int sampleSide = 8;

struct PixelBounds {
    int left, top, width, height;
};

// The whole pixels under `area`, or nothing when the overlap is under one pixel either way.
std::optional<PixelBounds> pixelBounds(const Bitmap& image, Rect area) {
    const double w = image.width;
    const double h = image.height;
    const double x0 = area.x * w;
    const double y0 = area.y * h;
    const double x1 = x0 + area.width * w;
    const double y1 = y0 + area.height * h;
    const double left = std::max(std::min(x0, x1), 0.0);
    const double right = std::min(std::max(x0, x1), w);
    const double top = std::max(std::min(y0, y1), 0.0);
    const double bottom = std::min(std::max(y0, y1), h);
    // Written so that NaN fails too.
    if (!(right - left >= 1) || !(bottom - top >= 1)) {
        return std::nullopt;
    }
    const int l = static_cast<int>(std::floor(left));
    const int t = static_cast<int>(std::floor(top));
    return PixelBounds{l, t, static_cast<int>(std::ceil(right)) - l,
                       static_cast<int>(std::ceil(bottom)) - t};
}

// For each of the sample's cells along one axis, the source pixels under it and the share of
// the cell each one covers (the shares of a cell add up to 1).
std::vector<std::vector<std::pair<int, double>>> cellCoverage(int length) {
    const double scale = static_cast<double>(length) / sampleSide;
    std::vector<std::vector<std::pair<int, double>>> cells(sampleSide);
    for (int k = 0; k < sampleSide; ++k) {
        const double low = k * scale;
        const double high = (k + 1) * scale;
        for (int p = static_cast<int>(std::floor(low)); p < high && p < length; ++p) {
            const double covered = std::min(high, p + 1.0) - std::max(low, static_cast<double>(p));
            if (covered > 0) {
                cells[k].emplace_back(p, covered / scale);
            }
        }
    }
    return cells;
}

} // namespace

double averageLuminance(const Bitmap& image, Rect area) {
    if (image.empty() || image.channels < 3) {
        return unmeasurable;
    }
    const auto bounds = pixelBounds(image, area);
    if (!bounds) {
        return unmeasurable;
    }
    // An area average into 8 by 8 cells: every pixel of the crop counts by the share of a cell
    // it covers, the best a reduction can do and far cheaper than a general resampler. Alpha is
    // premultiplied, so reading only the colour is drawing the pixels over black.
    const auto [left, top, width, height] = *bounds;
    const auto columns = cellCoverage(width);
    const auto rows = cellCoverage(height);
    std::vector<double> rowSums(static_cast<std::size_t>(height) * sampleSide * 3, 0.0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = image.row(top + y);
        double* sums = rowSums.data() + static_cast<std::size_t>(y) * sampleSide * 3;
        for (int k = 0; k < sampleSide; ++k) {
            for (const auto& [x, share] : columns[k]) {
                const std::uint8_t* pixel =
                    row + static_cast<std::size_t>(left + x) * image.channels;
                for (int c = 0; c < 3; ++c) {
                    sums[k * 3 + c] += share * pixel[c];
                }
            }
        }
    }
    double total = 0;
    for (int l = 0; l < sampleSide; ++l) {
        for (int k = 0; k < sampleSide; ++k) {
            double rgb[3] = {0, 0, 0};
            for (const auto& [y, share] : rows[l]) {
                const double* sums = rowSums.data() + static_cast<std::size_t>(y) * sampleSide * 3;
                for (int c = 0; c < 3; ++c) {
                    rgb[c] += share * sums[k * 3 + c];
                }
            }
            // The sample holds 8-bit values, like any canvas it could be drawn into.
            const auto byte = [](double v) { return std::clamp(std::round(v), 0.0, 255.0) / 255; };
            total += 0.2126 * byte(rgb[0]) + 0.7152 * byte(rgb[1]) + 0.0722 * byte(rgb[2]);
        }
    }
    return total / (sampleSide * sampleSide);
}

MarkColor colorOver(const Bitmap& image, Rect area) {
    return averageLuminance(image, area) > 0.5 ? MarkColor::black : MarkColor::white;
}

} // namespace orvane::photo
