/*
 * Decodes a colour JPEG into its YCbCr sample planes, lets a caller draw on one small upright RGB
 * rectangle, and re-encodes the planes upright with the changed samples put in place. decodeRaw
 * fills a Raw with the planes as stored. patch reads that Raw under an EXIF orientation, converts
 * only the rectangle to RGB, runs the drawing and converts back only the samples it touched.
 * encodeUpright hands libjpeg raw strips that fillRows builds by reading the stored planes through
 * StoredAt, then overwrites them with the patch's rows. Every entry point normalises the
 * orientation, so any value outside 2..8 behaves as 1.
 */
#include "engine/jpeg/Codec.h"

#include "engine/PhotoLimits.h"
#include "engine/jpeg/LargePages.h"
#include "engine/jpeg/Lib.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace orvane::jpeg {

namespace {

// Orientations outside 2..8, including 0 and negative values, mean the samples are already
// upright.
int normalised(int orientation) {
    return orientation >= 2 && orientation <= 8 ? orientation : 1;
}

// Orientations 5 to 8 swap the axes, so the upright width is the stored height. It expects a
// normalised value; 9 would also count as transposing.
bool transposes(int orientation) {
    return orientation >= 5;
}

// Where an upright sample (X, Y) of a grid W by H (upright) is stored.
struct StoredAt {
    int orientation;
    int uprightW;
    int uprightH;

    // For orientation 6 with an upright width of 4, upright column 0 comes from stored row 3 and
    // column 3 from stored row 0; columnFor then gives Y.
    int rowFor(int X, int Y) const {
        switch (orientation) {
        case 3:
        case 4:
            return uprightH - 1 - Y;
        case 5:
        case 8:
            return X;
        case 6:
        case 7:
            return uprightW - 1 - X;
        default:
            return Y;
        }
    }
    // Orientations 2 and 3 mirror across, e.g. with an upright width of 10, X = 0 reads stored
    // column 9.
    int columnFor(int X, int Y) const {
        switch (orientation) {
        case 2:
        case 3:
            return uprightW - 1 - X;
        case 5:
        case 6:
            return Y;
        case 7:
        case 8:
            return uprightH - 1 - Y;
        default:
            return X;
        }
    }
    std::uint8_t at(const Plane& plane, int X, int Y) const {
        return plane.row(rowFor(X, Y))[columnFor(X, Y)];
    }
};

// The upright grid is measured in this plane's own samples, so a chroma plane 50 wide and 30 high
// under orientation 6 gives a grid 30 wide and 50 high.
StoredAt storedAt(const Plane& plane, int orientation) {
    const int o = normalised(orientation);
    return transposes(o) ? StoredAt{o, plane.height, plane.width}
                         : StoredAt{o, plane.width, plane.height};
}

// Byte k of block[r] becomes byte r of block[k]: three rounds of swapping ever larger
// sub-blocks between rows.
void transpose8x8(std::uint64_t block[8]) {
    // Delta swap: t marks where the bits of a, shifted down, differ from b under the mask. XOR-ing
    // t into b and t << shift into a exchanges those sub-blocks between the two rows. The rounds
    // work on bytes, then byte pairs, then halves.
    const auto swap = [&](int a, int b, int shift, std::uint64_t mask) {
        const std::uint64_t t = ((block[a] >> shift) ^ block[b]) & mask;
        block[b] ^= t;
        block[a] ^= t << shift;
    };
    for (int r = 0; r < 8; r += 2) {
        swap(r, r + 1, 8, 0x00ff00ff00ff00ffULL);
    }
    for (int r : {0, 1, 4, 5}) {
        swap(r, r + 2, 16, 0x0000ffff0000ffffULL);
    }
    for (int r = 0; r < 4; ++r) {
        swap(r, r + 4, 32, 0x00000000ffffffffULL);
    }
}

// Rows first .. first + count - 1 of a component's upright grid into `rows`, `width` samples
// each (the codec's padded width); samples past the picture repeat its last row and column.
void fillRows(const Plane& plane, const StoredAt& at, int first, int count, JSAMPARRAY rows,
              int width) {
    // Rows and columns past these repeat the last sample, which fills the codec's padding.
    const int lastX = at.uprightW - 1;
    const int lastY = at.uprightH - 1;
    // Without a transpose, each upright row is one whole stored row, copied straight or read
    // backwards.
    if (!transposes(at.orientation)) {
        for (int k = 0; k < count; ++k) {
            const int Y = std::min(first + k, lastY);
            const std::uint8_t* from = plane.row(at.rowFor(0, Y));
            std::uint8_t* to = rows[k];
            // A stored column of 0 for X = 0 means no mirror (orientations 1 and 4); orientations
            // 2 and 3 read each row backwards.
            if (at.columnFor(0, 0) == 0) {
                std::memcpy(to, from, static_cast<std::size_t>(at.uprightW));
            } else {
                for (int x = 0; x <= lastX; ++x) {
                    to[x] = from[lastX - x];
                }
            }
            // Pads to the block-aligned width, e.g. an upright width of 1000 and a width of 1008
            // gives 8 copies of to[999]. width must not be below uprightW.
            std::memset(to + at.uprightW, to[lastX], static_cast<std::size_t>(width - at.uprightW));
        }
        return;
    }
    // Each stored row gives one column of these rows. Eight stored rows at a time: their
    // eight neighbouring samples form an 8 by 8 block that is transposed in registers.
    // Stored row for upright column X: base + X * step.
    const bool descending = at.orientation == 6 || at.orientation == 7;
    // For 6 and 7, upright column X is stored row uprightW - 1 - X, so base is the row for X = 0
    // and the step is negative.
    const std::uint8_t* base = plane.row(descending ? at.uprightW - 1 : 0);
    const std::ptrdiff_t step = descending ? -static_cast<std::ptrdiff_t>(plane.stride)
                                           : static_cast<std::ptrdiff_t>(plane.stride);
    // Orientations 7 and 8 read stored columns from high to low, so each loaded eight-byte run is
    // byte-swapped to put upright rows lowest first.
    const bool reversed = at.orientation == 7 || at.orientation == 8;
    int x = 0;
    // The fast path needs memory byte order to match the bytes' order in the word. It also needs
    // whole groups of eight rows, and every requested row inside the picture, because it loads
    // eight stored samples without clamping.
    if (std::endian::native == std::endian::little && count % 8 == 0 &&
        first + count - 1 <= lastY) {
        int groupColumns[4];
        for (int group = 0; group < count; group += 8) {
            // The stored columns of rows first + group .. + 7, lowest first.
            groupColumns[group / 8] =
                reversed ? at.columnFor(0, first + group + 7) : at.columnFor(0, first + group);
        }
        // Whole groups of eight upright columns only; the scalar loop below carries on from this
        // x.
        for (; x + 8 <= at.uprightW; x += 8) {
            const std::uint8_t* from = base + x * step;
            for (int group = 0; group < count; group += 8) {
                std::uint64_t block[8];
                const std::uint8_t* row = from + groupColumns[group / 8];
                // Stepping one stored row moves to the next upright column.
                for (int r = 0; r < 8; ++r, row += step) {
                    std::memcpy(&block[r], row, 8);
                    if (reversed) {
                        block[r] = __builtin_bswap64(block[r]);
                    }
                }
                // After the transpose, block[k] holds upright row group + k for columns x..x+7.
                transpose8x8(block);
                for (int k = 0; k < 8; ++k) {
                    std::memcpy(rows[group + k] + x, &block[k], 8);
                }
            }
        }
    }
    // Holds at most 32 rows, matching the row-pointer arrays; bands here have 8 or 16. Rows past
    // the picture use the last row's stored column.
    int columns[32];
    for (int k = 0; k < count; ++k) {
        columns[k] = at.columnFor(0, std::min(first + k, lastY));
    }
    for (; x <= lastX; ++x) {
        // Under a transpose, the stored row depends only on the upright column.
        const std::uint8_t* from = plane.row(at.rowFor(x, 0));
        for (int k = 0; k < count; ++k) {
            rows[k][x] = from[columns[k]];
        }
    }
    // Pads each row on the right with its last sample, as in the untransposed path.
    for (int k = 0; k < count; ++k) {
        std::memset(rows[k] + at.uprightW, rows[k][lastX],
                    static_cast<std::size_t>(width - at.uprightW));
    }
}

// Full-range BT.601 (JFIF) colour conversion for the few pixels under the mark.
std::uint8_t byte(double v) {
    // Rounds to the nearest value and clamps, e.g. 260.4 gives 255 and -3 gives 0.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Example: Y = Cb = Cr = 128 gives grey 128, 128, 128.
void toRgb(int y, int cb, int cr, std::uint8_t* rgb) {
    rgb[0] = byte(y + 1.402 * (cr - 128));
    rgb[1] = byte(y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128));
    rgb[2] = byte(y + 1.772 * (cb - 128));
}

double lumaOf(double r, double g, double b) {
    return 0.299 * r + 0.587 * g + 0.114 * b;
}
double blueOf(double r, double g, double b) {
    return -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
}
double redOf(double r, double g, double b) {
    return 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
}

// A tightly packed plane for patch samples; make_shared of an array value-initialises it to zero.
Plane smallPlane(int width, int height) {
    Plane p;
    p.width = width;
    p.height = height;
    p.stride = static_cast<std::size_t>(width);
    p.data = std::make_shared<std::uint8_t[]>(p.stride * static_cast<std::size_t>(height));
    return p;
}

} // namespace

// Example: stored 4000 by 3000 under orientation 6 gives an upright width of 3000.
int uprightWidth(const Raw& raw, int orientation) {
    return transposes(normalised(orientation)) ? raw.height : raw.width;
}

int uprightHeight(const Raw& raw, int orientation) {
    return transposes(normalised(orientation)) ? raw.width : raw.height;
}

Header readHeader(std::span<const std::uint8_t> file) {
    Decoder decoder;
    jpeg_decompress_struct& info = decoder.info();
    // libjpeg errors jump back here, and decoder.fail() takes them over. It is set before any
    // libjpeg call.
    if (setjmp(decoder.jump())) {
        decoder.fail();
    }
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&info, TRUE);
    Header header{static_cast<int>(info.image_width), static_cast<int>(info.image_height), {}};
    // The six-byte EXIF signature. data_length must exceed it, so an empty block is skipped, and
    // only the first matching APP1 is kept.
    static constexpr char exif[] = {'E', 'x', 'i', 'f', '\0', '\0'};
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length > sizeof exif &&
            std::memcmp(m->data, exif, sizeof exif) == 0) {
            header.exif.assign(m->data + sizeof exif, m->data + m->data_length);
            break;
        }
    }
    return header;
}

std::optional<Raw> decodeRaw(std::span<const std::uint8_t> file) {
    Decoder decoder;
    jpeg_decompress_struct& info = decoder.info();
    Raw raw;
    // Per component, one band's row pointers; with sampling factors of 1 or 2 a band has at most
    // 16 rows.
    JSAMPROW rowPointers[3][32];
    JSAMPARRAY planes[3] = {rowPointers[0], rowPointers[1], rowPointers[2]};
    if (setjmp(decoder.jump())) {
        decoder.fail();
    }
    jpeg_mem_src(&info, file.data(), file.size());
    // APP2 markers are saved so iccProfile can read the embedded profile.
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&info, TRUE);
    // JPEG sides are at most 65,535, so they fit an int.
    if (!photo::withinLimits(static_cast<int>(info.image_width),
                             static_cast<int>(info.image_height))) {
        throw Failure("the photo is too large");
    }
    const jpeg_component_info* c = info.comp_info;
    const auto simple = [](int f) { return f == 1 || f == 2; };
    // Accepted only for three YCbCr components whose luma factors are 1 or 2 and chroma factors
    // are 1. For example, 4:2:0 is luma 2 by 2 with chroma 1 by 1.
    if (info.num_components != 3 || info.jpeg_color_space != JCS_YCbCr ||
        !simple(c[0].h_samp_factor) || !simple(c[0].v_samp_factor) || c[1].h_samp_factor != 1 ||
        c[1].v_samp_factor != 1 || c[2].h_samp_factor != 1 || c[2].v_samp_factor != 1) {
        return std::nullopt;
    }
    raw.icc = iccProfile(info);
    // Raw output hands over the downsampled planes with no upsampling and no colour conversion.
    info.raw_data_out = TRUE;
    info.out_color_space = JCS_YCbCr;
    jpeg_start_decompress(&info);
    raw.width = static_cast<int>(info.output_width);
    raw.height = static_cast<int>(info.output_height);
    // One band is one iMCU row: in 4:2:0 that is 16 luma rows, so a height of 1000 needs 63 bands.
    const int bandRows = info.max_v_samp_factor * DCTSIZE;
    const int bands = (raw.height + bandRows - 1) / bandRows;
    for (int k = 0; k < 3; ++k) {
        Plane& plane = raw.planes[k];
        raw.horizontal[k] = c[k].h_samp_factor;
        raw.vertical[k] = c[k].v_samp_factor;
        plane.width = static_cast<int>(c[k].downsampled_width);
        plane.height = static_cast<int>(c[k].downsampled_height);
        // The stride covers whole blocks, and rows are rounded up to whole bands so the last
        // band's padding rows have room.
        plane.stride = static_cast<std::size_t>(c[k].width_in_blocks) * DCTSIZE;
        const std::size_t rows = static_cast<std::size_t>(bands) * c[k].v_samp_factor * DCTSIZE;
        plane.data = largePagesOf(plane.stride * rows);
    }
    for (int band = 0; band < bands; ++band) {
        for (int k = 0; k < 3; ++k) {
            const int rows = c[k].v_samp_factor * DCTSIZE;
            for (int r = 0; r < rows; ++r) {
                // Each component gets its own row count per band, e.g. 16 luma and 8 chroma rows
                // in 4:2:0.
                rowPointers[k][r] = raw.planes[k].row(band * rows + r);
            }
        }
        jpeg_read_raw_data(&info, planes, static_cast<JDIMENSION>(bandRows));
    }
    jpeg_finish_decompress(&info);
    return raw;
}

Patch patch(const Raw& raw, int orientation, int x, int y, int width, int height,
            const std::function<void(Bitmap& pixels, int left, int top)>& draw) {
    const int o = normalised(orientation);
    const bool t = transposes(o);
    const int W = uprightWidth(raw, o);
    const int H = uprightHeight(raw, o);
    // Luma samples per chroma sample on each upright axis.
    const int stepX = t ? raw.vertical[0] : raw.horizontal[0];
    const int stepY = t ? raw.horizontal[0] : raw.vertical[0];
    // Widened outwards to whole chroma samples and clipped to the picture. Example: stepX 2, x 5,
    // width 4 gives left 4 and right 10.
    const int left = x / stepX * stepX;
    const int top = y / stepY * stepY;
    const int right = std::min(W, (x + width + stepX - 1) / stepX * stepX);
    const int bottom = std::min(H, (y + height + stepY - 1) / stepY * stepY);
    Patch result;
    // A rectangle of zero size, or one wholly outside the picture, yields an empty patch.
    if (right <= left || bottom <= top) {
        return result;
    }
    const StoredAt luma = storedAt(raw.planes[0], o);
    const StoredAt blue = storedAt(raw.planes[1], o);
    const StoredAt red = storedAt(raw.planes[2], o);

    const int w = right - left;
    const int h = bottom - top;
    Bitmap pixels = Bitmap::allocate(w, h, 3);
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const int X = left + i;
            const int Y = top + j;
            toRgb(luma.at(raw.planes[0], X, Y), blue.at(raw.planes[1], X / stepX, Y / stepY),
                  red.at(raw.planes[2], X / stepX, Y / stepY), pixels.row(j) + i * 3);
        }
    }
    // A copy taken before drawing, so changed() can tell which pixels the drawing altered.
    Bitmap before = Bitmap::allocate(w, h, 3);
    std::memcpy(before.pixels.get(), pixels.pixels.get(), pixels.stride * h);
    draw(pixels, left, top);
    const auto changed = [&](int i, int j) {
        return std::memcmp(pixels.row(j) + i * 3, before.row(j) + i * 3, 3) != 0;
    };

    Patch::Part& lumaPart = result.parts[0];
    lumaPart = {left, top, smallPlane(w, h)};
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const std::uint8_t* p = pixels.row(j) + i * 3;
            // Untouched pixels keep their exact stored luma, so the RGB round trip cannot shift
            // them.
            lumaPart.samples.row(j)[i] = changed(i, j) ? byte(lumaOf(p[0], p[1], p[2]))
                                                       : luma.at(raw.planes[0], left + i, top + j);
        }
    }
    // left and top are multiples of the steps, so these parts start on whole chroma samples.
    const int cw = (w + stepX - 1) / stepX;
    const int ch = (h + stepY - 1) / stepY;
    result.parts[1] = {left / stepX, top / stepY, smallPlane(cw, ch)};
    result.parts[2] = {left / stepX, top / stepY, smallPlane(cw, ch)};
    for (int cj = 0; cj < ch; ++cj) {
        for (int ci = 0; ci < cw; ++ci) {
            double r = 0, g = 0, b = 0;
            int count = 0;
            bool touched = false;
            // Averages the pixels one chroma sample covers; the min() handles a rectangle clipped
            // at the picture edge, and count stays at least 1.
            for (int j = cj * stepY; j < std::min(h, (cj + 1) * stepY); ++j) {
                for (int i = ci * stepX; i < std::min(w, (ci + 1) * stepX); ++i) {
                    const std::uint8_t* p = pixels.row(j) + i * 3;
                    r += p[0];
                    g += p[1];
                    b += p[2];
                    ++count;
                    touched = touched || changed(i, j);
                }
            }
            const int cx = left / stepX + ci;
            const int cy = top / stepY + cj;
            // Only chroma samples over a changed pixel are recomputed; the rest keep their stored
            // value.
            result.parts[1].samples.row(cj)[ci] =
                touched ? byte(blueOf(r / count, g / count, b / count))
                        : blue.at(raw.planes[1], cx, cy);
            result.parts[2].samples.row(cj)[ci] = touched
                                                      ? byte(redOf(r / count, g / count, b / count))
                                                      : red.at(raw.planes[2], cx, cy);
        }
    }
    result.empty = false;
    return result;
}

Encoded encodeUpright(const Raw& raw, int orientation, const Patch& patch, int quality) {
    // Everything the encoder needs to know, settled before setjmp.
    struct Layout {
        JDIMENSION width;
        JDIMENSION height;
        int horizontal[3];
        int vertical[3];
        StoredAt at[3];
    };
    const int o = normalised(orientation);
    const bool turned = transposes(o);
    Layout layout{
        static_cast<JDIMENSION>(uprightWidth(raw, o)),
        static_cast<JDIMENSION>(uprightHeight(raw, o)),
        {},
        {},
        {storedAt(raw.planes[0], o), storedAt(raw.planes[1], o), storedAt(raw.planes[2], o)}};
    for (int k = 0; k < 3; ++k) {
        // The sampling factors turn with the picture, so 4:2:2 becomes 4:4:0 under orientations 5
        // to 8.
        layout.horizontal[k] = turned ? raw.vertical[k] : raw.horizontal[k];
        layout.vertical[k] = turned ? raw.horizontal[k] : raw.vertical[k];
    }
    // Room for the whole file up front: the encoder would otherwise grow its buffer by copying.
    // Pages that stay unused are never touched.
    Encoder encoder(static_cast<std::size_t>(raw.width) * raw.height + 65536,
                    Encoder::Room::needed);
    jpeg_compress_struct& info = encoder.info();
    std::vector<std::uint8_t> strips[3];
    JSAMPROW rowPointers[3][32];
    JSAMPARRAY planes[3] = {rowPointers[0], rowPointers[1], rowPointers[2]};
    // libjpeg errors jump back here and go to encoder.fail().
    if (setjmp(encoder.jump())) {
        encoder.fail();
    }
    info.image_width = layout.width;
    info.image_height = layout.height;
    info.input_components = 3;
    info.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&info);
    // The sampling factors are set after jpeg_set_colorspace, which sets its own per-component
    // defaults.
    jpeg_set_colorspace(&info, JCS_YCbCr);
    jpeg_set_quality(&info, quality, TRUE);
    // Raw input takes the downsampled planes as they are. The slow integer DCT and fixed Huffman
    // tables avoid an extra pass.
    info.raw_data_in = TRUE;
    info.dct_method = JDCT_ISLOW;
    info.optimize_coding = FALSE;
    for (int k = 0; k < 3; ++k) {
        info.comp_info[k].h_samp_factor = layout.horizontal[k];
        info.comp_info[k].v_samp_factor = layout.vertical[k];
    }
    jpeg_start_compress(&info, TRUE);
    const int bandRows = info.max_v_samp_factor * DCTSIZE;
    for (int k = 0; k < 3; ++k) {
        // Padded to whole blocks, which is the width fillRows pads each row to.
        const int width = static_cast<int>(info.comp_info[k].width_in_blocks) * DCTSIZE;
        const int rows = info.comp_info[k].v_samp_factor * DCTSIZE;
        strips[k].resize(static_cast<std::size_t>(width) * rows);
        for (int r = 0; r < rows; ++r) {
            rowPointers[k][r] = strips[k].data() + static_cast<std::size_t>(r) * width;
        }
    }
    // Each jpeg_write_raw_data takes one band; rows past the picture in the last band repeat its
    // last row.
    for (int band = 0; info.next_scanline < info.image_height; ++band) {
        for (int k = 0; k < 3; ++k) {
            const int width = static_cast<int>(info.comp_info[k].width_in_blocks) * DCTSIZE;
            const int rows = info.comp_info[k].v_samp_factor * DCTSIZE;
            // The first row is in the component's own upright grid, e.g. band 3 of a 4:2:0 chroma
            // plane starts at row 24.
            const int first = band * rows;
            fillRows(raw.planes[k], layout.at[k], first, rows, rowPointers[k], width);
            if (!patch.empty) {
                const Patch::Part& part = patch.parts[k];
                for (int r = 0; r < rows; ++r) {
                    // Only the patch's rows in this band are overwritten, and only across the
                    // part's own columns.
                    const int py = first + r - part.y;
                    if (py >= 0 && py < part.samples.height) {
                        std::memcpy(rowPointers[k][r] + part.x, part.samples.row(py),
                                    static_cast<std::size_t>(part.samples.width));
                    }
                }
            }
        }
        jpeg_write_raw_data(&info, planes, static_cast<JDIMENSION>(bandRows));
    }
    jpeg_finish_compress(&info);
    return encoder.release();
}

} // namespace orvane::jpeg
