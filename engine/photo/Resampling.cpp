#include "engine/photo/Resampling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace orvane {

namespace {

// Weights are fixed point with 12 fraction bits. A vertical sum is then at most 255 << 12, a
// horizontal sum of those at most 255 << 24 plus rounding, which still fits 32 unsigned bits.
constexpr int weightBits = 12;
constexpr std::uint32_t one = 1u << weightBits;

// For each output pixel along one axis: the first source pixel it reads and the weights of it
// and the ones after it, which add up to exactly `one`.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::size_t> offset; // into `weights`
    std::vector<std::uint32_t> weights;
};

Taps tapsFor(int in, int out) {
    Taps taps;
    taps.first.reserve(static_cast<std::size_t>(out));
    taps.count.reserve(static_cast<std::size_t>(out));
    taps.offset.reserve(static_cast<std::size_t>(out));
    std::vector<double> shares;
    for (int k = 0; k < out; ++k) {
        shares.clear();
        int first = 0;
        if (out <= in) {
            // The output pixel's span over the source, each pixel by the part it covers.
            const double scale = static_cast<double>(in) / out;
            const double low = k * scale;
            const double high = (k + 1) * scale;
            first = std::min(static_cast<int>(std::floor(low)), in - 1);
            for (int p = first; p < in && p < high; ++p) {
                const double covered =
                    std::min(high, p + 1.0) - std::max(low, static_cast<double>(p));
                shares.push_back(std::max(covered, 0.0) / scale);
            }
        } else {
            // Pixel centres line up; outside the outer centres the edge pixel holds.
            const double at = std::clamp((k + 0.5) * in / out - 0.5, 0.0, in - 1.0);
            first = std::min(static_cast<int>(std::floor(at)), in - 1);
            const double f = at - first;
            shares.push_back(1 - f);
            if (first + 1 < in) {
                shares.push_back(f);
            }
        }
        // Rounded to fixed point; the rounding left over goes to the largest weight so that a
        // flat colour stays exactly that colour.
        const std::size_t offset = taps.weights.size();
        std::uint32_t total = 0;
        for (const double share : shares) {
            const auto w = static_cast<std::uint32_t>(std::lround(share * one));
            taps.weights.push_back(w);
            total += w;
        }
        const auto largest = std::max_element(taps.weights.begin() + offset, taps.weights.end());
        *largest = *largest + one - total;
        taps.first.push_back(first);
        taps.count.push_back(static_cast<int>(shares.size()));
        taps.offset.push_back(offset);
    }
    return taps;
}

// Where each source channel goes in an output pixel, and the output's size per pixel; a
// fourth output channel not filled from the source is opaque alpha.
template <int Channels, PixelOrder Order>
struct Layout {
    static constexpr int outChannels = Order == PixelOrder::bgra ? 4 : Channels;
    static constexpr int at(int c) { return Order == PixelOrder::bgra && c < 3 ? 2 - c : c; }
};

// Output rows `begin` to `end` of the target.
template <int Channels, PixelOrder Order>
void resampleRows(const Bitmap& source, Bitmap& target, const Taps& columns, const Taps& rows,
                  int begin, int end) {
    using L = Layout<Channels, Order>;
    const std::size_t rowValues = static_cast<std::size_t>(source.width) * Channels;
    std::vector<std::uint32_t> sums(rowValues);
    for (int y = begin; y < end; ++y) {
        // Down the columns first: every source row is read once per output row it meets, in
        // long runs the compiler can vectorise.
        const std::uint32_t* wy = rows.weights.data() + rows.offset[y];
        std::fill(sums.begin(), sums.end(), 0u);
        for (int t = 0; t < rows.count[y]; ++t) {
            const std::uint8_t* in = source.row(rows.first[y] + t);
            const std::uint32_t w = wy[t];
            for (std::size_t i = 0; i < rowValues; ++i) {
                sums[i] += w * in[i];
            }
        }
        // Then along the row, from the column sums.
        std::uint8_t* out = target.row(y);
        for (int x = 0; x < target.width; ++x) {
            const std::uint32_t* wx = columns.weights.data() + columns.offset[x];
            const std::uint32_t* in =
                sums.data() + static_cast<std::size_t>(columns.first[x]) * Channels;
            std::uint32_t acc[Channels] = {};
            for (int t = 0; t < columns.count[x]; ++t) {
                for (int c = 0; c < Channels; ++c) {
                    acc[c] += wx[t] * in[t * Channels + c];
                }
            }
            std::uint8_t* pixel = out + static_cast<std::size_t>(x) * L::outChannels;
            for (int c = 0; c < Channels; ++c) {
                pixel[L::at(c)] = static_cast<std::uint8_t>(
                    (acc[c] + (1u << (2 * weightBits - 1))) >> (2 * weightBits));
            }
            if constexpr (L::outChannels > Channels) {
                pixel[3] = 255;
            }
        }
    }
}

// Bands of output rows are independent, so a large resampling is shared among a few threads;
// the caller's thread takes the first band and waits for the rest.
template <int Channels, PixelOrder Order>
void resample(const Bitmap& source, Bitmap& target, const Taps& columns, const Taps& rows) {
    constexpr double pixelsPerThread = 1 << 20; // below this a thread costs more than it saves
    constexpr int rowsPerBand = 16;
    const double work = static_cast<double>(source.width) * source.height +
                        static_cast<double>(target.width) * target.height;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int bands = std::clamp(std::min({cores, 4, static_cast<int>(work / pixelsPerThread)}), 1,
                                 std::max(1, target.height / rowsPerBand));
    const auto band = [&](int k) {
        resampleRows<Channels, Order>(
            source, target, columns, rows,
            static_cast<int>(static_cast<long>(target.height) * k / bands),
            static_cast<int>(static_cast<long>(target.height) * (k + 1) / bands));
    };
    std::vector<std::thread> helpers;
    for (int k = 1; k < bands; ++k) {
        try {
            helpers.emplace_back(band, k);
        } catch (const std::system_error&) {
            band(k); // no thread to be had: this one does the band itself
        }
    }
    band(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

} // namespace

bool resampleInto(const Bitmap& source, Bitmap& target, PixelOrder order) {
    const bool bgra = order == PixelOrder::bgra;
    if (source.empty() || (source.channels != 3 && source.channels != 4) || target.empty() ||
        target.channels != (bgra ? 4 : source.channels) ||
        target.stride < static_cast<std::size_t>(target.width) * target.channels) {
        return false;
    }
    const Taps columns = tapsFor(source.width, target.width);
    const Taps rows = tapsFor(source.height, target.height);
    if (source.channels == 3) {
        bgra ? resample<3, PixelOrder::bgra>(source, target, columns, rows)
             : resample<3, PixelOrder::source>(source, target, columns, rows);
    } else {
        bgra ? resample<4, PixelOrder::bgra>(source, target, columns, rows)
             : resample<4, PixelOrder::source>(source, target, columns, rows);
    }
    return true;
}

Bitmap resampled(const Bitmap& source, int width, int height) {
    if (source.empty() || (source.channels != 3 && source.channels != 4) || width < 1 ||
        height < 1) {
        return {};
    }
    Bitmap target = Bitmap::allocate(width, height, source.channels);
    resampleInto(source, target, PixelOrder::source);
    return target;
}

} // namespace orvane
