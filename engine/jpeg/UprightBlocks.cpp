/*
 * Turns a JPEG's DCT coefficient blocks upright for an EXIF orientation without decoding them.
 * turnFor maps the orientation to a transpose and flips. BlockTurn turns one 8 by 8 block: a
 * mirror of the pixels is a sign change of the odd-frequency coefficients, and a transpose of the
 * pixels is a transpose of the coefficients. UprightBlocks hands an encoder rows of upright blocks
 * per component through rows(). With no turn it passes the stored rows straight through; otherwise
 * it turns a strip of them into its own buffer.
 */
#include "engine/jpeg/UprightBlocks.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane::jpeg {

namespace {

// Runs for every block of a turned photo.
void transposed(const JCOEF* in, JCOEF* out) {
#if defined(__SSE2__)
    // Rows interleaved in pairs, then pairs of pairs, then halves: the columns come out.
    const auto row = [in](int r) {
        // Each block row is eight 16-bit coefficients, one register's worth.
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + r * blockSide));
    };
    const __m128i t0 = _mm_unpacklo_epi16(row(0), row(1));
    const __m128i t1 = _mm_unpackhi_epi16(row(0), row(1));
    const __m128i t2 = _mm_unpacklo_epi16(row(2), row(3));
    const __m128i t3 = _mm_unpackhi_epi16(row(2), row(3));
    const __m128i t4 = _mm_unpacklo_epi16(row(4), row(5));
    const __m128i t5 = _mm_unpackhi_epi16(row(4), row(5));
    const __m128i t6 = _mm_unpacklo_epi16(row(6), row(7));
    const __m128i t7 = _mm_unpackhi_epi16(row(6), row(7));
    const __m128i u[8] = {_mm_unpacklo_epi32(t0, t2), _mm_unpackhi_epi32(t0, t2),
                          _mm_unpacklo_epi32(t1, t3), _mm_unpackhi_epi32(t1, t3),
                          _mm_unpacklo_epi32(t4, t6), _mm_unpackhi_epi32(t4, t6),
                          _mm_unpacklo_epi32(t5, t7), _mm_unpackhi_epi32(t5, t7)};
    // Each iteration writes input columns 2c and 2c + 1 as output rows 2c and 2c + 1.
    auto* columns = reinterpret_cast<__m128i*>(out);
    for (int c = 0; c < 4; ++c) {
        _mm_storeu_si128(columns + 2 * c, _mm_unpacklo_epi64(u[c], u[c + 4]));
        _mm_storeu_si128(columns + 2 * c + 1, _mm_unpackhi_epi64(u[c], u[c + 4]));
    }
#else
    for (int v = 0; v < blockSide; ++v) {
        for (int u = 0; u < blockSide; ++u) {
            out[v * blockSide + u] = in[u * blockSide + v];
        }
    }
#endif
}

} // namespace

Turn turnFor(int orientation) {
    switch (orientation) {
    case 2:
        return {false, true, false};
    case 3:
        return {false, true, true};
    case 4:
        return {false, false, true};
    case 5:
        return {true, false, false};
    case 6:
        return {true, true, false};
    case 7:
        return {true, true, true};
    case 8:
        return {true, false, true};
    // Orientation 1 and any value outside 2 to 8 get the value-initialised Turn.
    default:
        return {};
    }
}

BlockTurn::BlockTurn(Turn turn)
    : transpose(turn.transpose)
    , negates(turn.flipX || turn.flipY) {
    for (int v = 0; v < blockSide; ++v) {
        for (int u = 0; u < blockSide; ++u) {
            // A horizontal mirror negates coefficients of odd horizontal frequency u, and a
            // vertical one those of odd v; with both, a coefficient negates only when it is odd in
            // exactly one. E.g. flipX alone negates (u 1, v 0) and (1, 1), while both flips leave
            // (1, 1) positive.
            sign[v * blockSide + u] = (turn.flipX && (u & 1)) != (turn.flipY && (v & 1)) ? -1 : 1;
        }
    }
}

void BlockTurn::negate(JCOEF* block) const {
    for (int i = 0; i < blockSize; ++i) {
        block[i] = static_cast<JCOEF>(block[i] * sign[i]);
    }
}

void BlockTurn::apply(const JCOEF* in, JCOEF* out) const {
    if (transpose) {
        transposed(in, out);
    } else {
        std::copy(in, in + blockSize, out);
    }
    if (negates) {
        negate(out);
    }
}

// The sign table is indexed in upright positions, so undo applies it before transposing back; each
// sign squares to 1 and a transpose undoes itself, so this reverses apply.
void BlockTurn::undo(const JCOEF* in, JCOEF* out) const {
    JBLOCK signed_;
    std::copy(in, in + blockSize, signed_);
    if (negates) {
        negate(signed_);
    }
    if (transpose) {
        transposed(signed_, out);
    } else {
        std::copy(signed_, signed_ + blockSize, out);
    }
}

UprightBlocks::UprightBlocks(const Frame& frame, Turn turn, const std::array<JBLOCKROW*, 3>& stored)
    : frame_(frame)
    , turn_(turn)
    , blockTurn_(turn)
    , stored_(stored)
    , identity_(!turn.transpose && !turn.flipX && !turn.flipY) {
    for (int k = 0; k < frame.components; ++k) {
        wide_[k] = frame.blocksWide(k);
        high_[k] = frame.blocksHigh(k);
    }
    // Strip buffers exist only for a turn; with none, rows() points into the stored rows instead.
    for (int k = 0; k < frame.components && !identity_; ++k) {
        const auto wide = static_cast<std::size_t>(wide_[k]);
        buffer_[k] = std::make_unique<JBLOCK[]>(wide * stripRows);
        for (std::size_t r = 0; r < stripRows; ++r) {
            bufferRows_[k][r] = buffer_[k].get() + wide * r;
        }
    }
}

JBLOCKARRAY UprightBlocks::rows(int k, JDIMENSION start, JDIMENSION count) noexcept {
    if (k < 0 || k >= frame_.components) {
        return nullptr;
    }
    const auto high = static_cast<JDIMENSION>(high_[k]);
    // start is checked first so that high - start cannot wrap.
    if (start > high || count > high - start) {
        return nullptr;
    }
    if (identity_) {
        return stored_[k] + start;
    }
    // A request longer than a strip cannot be served from the buffer; the identity case above has
    // no such limit.
    if (count > stripRows) {
        return nullptr;
    }
    // The encoder asks for a row or two at a time, in order. A strip of rows is turned at
    // once: a transposed strip reads runs of neighbouring blocks, where row by row it would
    // read one block in every stored row.
    const JDIMENSION first = stripStart_[k];
    // Rows already in the current strip are served without turning them again. Any other request
    // refills the strip from `start`, and the strip is shorter near the bottom when fewer than
    // stripRows rows remain.
    if (start < first || start + count > first + stripHeight_[k]) {
        stripStart_[k] = start;
        stripHeight_[k] = std::min<JDIMENSION>(stripRows, high - start);
        for (int x = 0; x < wide_[k]; ++x) {
            for (JDIMENSION r = 0; r < stripHeight_[k]; ++r) {
                read(k, x, static_cast<int>(start + r), bufferRows_[k][r][x]);
            }
        }
    }
    // The pointer stays valid only until a later call refills this component's strip.
    return bufferRows_[k].data() + (start - stripStart_[k]);
}

} // namespace orvane::jpeg
