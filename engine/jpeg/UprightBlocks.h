#pragma once

#include "engine/jpeg/Coefficients.h"
#include "engine/jpeg/Frame.h"

#include <array>
#include <memory>

// A photo's stored coefficient blocks seen as those of its upright picture: the lossless turns
// of JPEG blocks. Engine-internal.
namespace orvane::jpeg {

// How the stored picture becomes the upright one: transposed first, then mirrored along the
// upright axes.
struct Turn {
    bool transpose = false;
    bool flipX = false;
    bool flipY = false;
};

// The turn for EXIF orientation `orientation`; none for anything but 2..8.
Turn turnFor(int orientation);

// How a block's coefficients change when it is turned: transposed, then its odd frequencies
// negated along each mirrored axis (mirroring a cosine basis negates those).
struct BlockTurn {
    bool transpose = false;
    bool negates = false;
    std::array<JCOEF, blockSize> sign{};

    explicit BlockTurn(Turn turn);

    void negate(JCOEF* block) const;

    // A stored block as the upright picture has it.
    void apply(const JCOEF* in, JCOEF* out) const;
    // An upright block as it is stored: the same steps undone, in the other order.
    void undo(const JCOEF* in, JCOEF* out) const;
};

// The photo's stored coefficients seen as the upright picture's: each upright block is found
// where the turn put it and turned as it is read, so the upright picture never exists whole.
class UprightBlocks final : public BlockRowSource {
public:
    // `stored` holds every stored block the frame's upright blocks come from, padding included.
    UprightBlocks(const Frame& frame, Turn turn, const std::array<JBLOCKROW*, 3>& stored);

    // The stored block that upright block (x, y) of component k comes from.
    JCOEF* storedBlock(int k, int x, int y) const {
        const int tx = turn_.flipX ? wide_[k] - 1 - x : x;
        const int ty = turn_.flipY ? high_[k] - 1 - y : y;
        return turn_.transpose ? stored_[k][tx][ty] : stored_[k][ty][tx];
    }

    void read(int k, int x, int y, JCOEF* out) const {
        blockTurn_.apply(storedBlock(k, x, y), out);
    }

    // Puts an upright block back where it is stored, turned back.
    void write(int k, int x, int y, const JCOEF* in) const {
        blockTurn_.undo(in, storedBlock(k, x, y));
    }

    // A block's average, which no turn changes.
    JCOEF dc(int k, int x, int y) const { return storedBlock(k, x, y)[0]; }

    JBLOCKARRAY rows(int k, JDIMENSION start, JDIMENSION count) noexcept override;

private:
    const Frame& frame_;
    Turn turn_;
    BlockTurn blockTurn_;
    std::array<JBLOCKROW*, 3> stored_;
    std::array<int, 3> wide_{}; // upright blocks per row and rows, padding included
    std::array<int, 3> high_{};
    bool identity_;
    // The strip of turned rows the encoder reads from.
    static constexpr JDIMENSION stripRows = 8;
    std::array<std::unique_ptr<JBLOCK[]>, 3> buffer_;
    std::array<std::array<JBLOCKROW, stripRows>, 3> bufferRows_{};
    std::array<JDIMENSION, 3> stripStart_{};
    std::array<JDIMENSION, 3> stripHeight_{};
};

} // namespace orvane::jpeg
