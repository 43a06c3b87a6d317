#pragma once

#include "engine/jpeg/Lib.h"

#include <algorithm>
#include <array>

// The coding of a lossless copy: its size, components, sampling and quantisation tables, and
// how they are set on an encoder. Engine-internal.
namespace orvane::jpeg {

inline constexpr int blockSide = DCTSIZE;
inline constexpr int blockSize = DCTSIZE2;

// How many steps of `step` cover `value`.
inline int roundUp(int value, int step) {
    return (value + step - 1) / step;
}

// The coding of the upright copy: its components, their sampling and quantisation tables.
struct Frame {
    int width = 0;
    int height = 0;
    int components = 0;
    int h[3] = {1, 1, 1};
    int v[3] = {1, 1, 1};
    std::array<UINT16, blockSize> quant[3] = {};
    bool grey = false;

    int maxH() const { return *std::max_element(h, h + components); }
    int maxV() const { return *std::max_element(v, v + components); }
    int mcuWidth() const { return maxH() * blockSide; }
    int mcuHeight() const { return maxV() * blockSide; }
    // Blocks per row and rows of blocks of component `k`, padded to whole MCUs.
    int blocksWide(int k) const { return roundUp(width, mcuWidth()) * h[k]; }
    int blocksHigh(int k) const { return roundUp(height, mcuHeight()) * v[k]; }
};

// Sets the copy's sampling and tables on an encoder whose size and colour space are set.
// Calls into libjpeg: only under an armed encoder.
void useFrame(jpeg_compress_struct& info, const Frame& frame);

// Quantisation table `number` of a coder, as a file's headers name it: nothing when the number
// is out of range or the table was never defined.
template <typename Coder>
JQUANT_TBL* quantTable(const Coder& info, int number) {
    return number >= 0 && number < NUM_QUANT_TBLS ? info.quant_tbl_ptrs[number] : nullptr;
}

} // namespace orvane::jpeg
