#include "engine/jpeg/Lossless.h"

#include "engine/PhotoLimits.h"
#include "engine/jpeg/Coefficients.h"
#include "engine/jpeg/Lib.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane::jpeg {

namespace fs = std::filesystem;

namespace {

constexpr int blockSide = DCTSIZE;
// Coefficients held at once; larger photos take the decode-and-encode path, which streams.
constexpr std::size_t maxCoefficientBytes = std::size_t{256} << 20;
constexpr int blockSize = DCTSIZE2;

// How the stored picture becomes the upright one: transposed first, then mirrored along the
// upright axes.
struct Turn {
    bool transpose = false;
    bool flipX = false;
    bool flipY = false;
};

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
    default:
        return {};
    }
}

int roundUp(int value, int step) {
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

// How a block's coefficients change when it is turned: transposed, then its odd frequencies
// negated along each mirrored axis (mirroring a cosine basis negates those).
struct BlockTurn {
    bool transpose = false;
    bool negates = false;
    std::array<JCOEF, blockSize> sign{};

    explicit BlockTurn(Turn turn)
        : transpose(turn.transpose)
        , negates(turn.flipX || turn.flipY) {
        for (int v = 0; v < blockSide; ++v) {
            for (int u = 0; u < blockSide; ++u) {
                sign[v * blockSide + u] =
                    (turn.flipX && (u & 1)) != (turn.flipY && (v & 1)) ? -1 : 1;
            }
        }
    }

    // Runs for every block of a turned photo.
    static void transposed(const JCOEF* in, JCOEF* out) {
#if defined(__SSE2__)
        // Rows interleaved in pairs, then pairs of pairs, then halves: the columns come out.
        const auto row = [in](int r) {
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
    void negate(JCOEF* block) const {
        for (int i = 0; i < blockSize; ++i) {
            block[i] = static_cast<JCOEF>(block[i] * sign[i]);
        }
    }

    // A stored block as the upright picture has it.
    void apply(const JCOEF* in, JCOEF* out) const {
        if (transpose) {
            transposed(in, out);
        } else {
            std::copy(in, in + blockSize, out);
        }
        if (negates) {
            negate(out);
        }
    }
    // An upright block as it is stored: the same steps undone, in the other order.
    void undo(const JCOEF* in, JCOEF* out) const {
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
};

// The photo's stored coefficients seen as the upright picture's: each upright block is found
// where the turn put it and turned as it is read, so the upright picture never exists whole.
class UprightBlocks final : public BlockRowSource {
public:
    UprightBlocks(const Frame& frame, Turn turn, const std::array<JBLOCKROW*, 3>& stored)
        : frame_(frame)
        , turn_(turn)
        , blockTurn_(turn)
        , stored_(stored)
        , identity_(!turn.transpose && !turn.flipX && !turn.flipY) {
        for (int k = 0; k < frame.components; ++k) {
            wide_[k] = frame.blocksWide(k);
            high_[k] = frame.blocksHigh(k);
        }
        for (int k = 0; k < frame.components && !identity_; ++k) {
            const auto wide = static_cast<std::size_t>(wide_[k]);
            buffer_[k] = std::make_unique<JBLOCK[]>(wide * stripRows);
            for (std::size_t r = 0; r < stripRows; ++r) {
                bufferRows_[k][r] = buffer_[k].get() + wide * r;
            }
        }
    }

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

    JBLOCKARRAY rows(int k, JDIMENSION start, JDIMENSION count) noexcept override {
        if (k < 0 || k >= frame_.components) {
            return nullptr;
        }
        const auto high = static_cast<JDIMENSION>(high_[k]);
        if (start > high || count > high - start) {
            return nullptr;
        }
        if (identity_) {
            return stored_[k] + start;
        }
        if (count > stripRows) {
            return nullptr;
        }
        // The encoder asks for a row or two at a time, in order. A strip of rows is turned at
        // once: a transposed strip reads runs of neighbouring blocks, where row by row it would
        // read one block in every stored row.
        const JDIMENSION first = stripStart_[k];
        if (start < first || start + count > first + stripHeight_[k]) {
            stripStart_[k] = start;
            stripHeight_[k] = std::min<JDIMENSION>(stripRows, high - start);
            for (int x = 0; x < wide_[k]; ++x) {
                for (JDIMENSION r = 0; r < stripHeight_[k]; ++r) {
                    read(k, x, static_cast<int>(start + r), bufferRows_[k][r][x]);
                }
            }
        }
        return bufferRows_[k].data() + (start - stripStart_[k]);
    }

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

// Sets the copy's sampling and tables on an encoder whose size and colour space are set.
void useFrame(jpeg_compress_struct& info, const Frame& frame) {
    for (int k = 0; k < frame.components; ++k) {
        info.comp_info[k].h_samp_factor = frame.h[k];
        info.comp_info[k].v_samp_factor = frame.v[k];
        info.comp_info[k].quant_tbl_no = k;
        JQUANT_TBL*& table = info.quant_tbl_ptrs[k];
        if (!table) {
            table = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(&info));
        }
        std::copy(frame.quant[k].begin(), frame.quant[k].end(), table->quantval);
        table->sent_table = FALSE;
    }
    info.dct_method = JDCT_ISLOW;
    info.optimize_coding = FALSE;
    info.write_JFIF_header = FALSE;
    info.write_Adobe_marker = FALSE;
}

Encoded released(CompressGuard& guard, unsigned long size) {
    Encoded encoded;
    encoded.data.reset(guard.release());
    encoded.size = size;
    return encoded;
}

// The blocks of an MCU-aligned area of the upright picture, as a JPEG of their own.
Encoded areaAsJpeg(const Frame& frame, const UprightBlocks& upright, int mcuX, int mcuY, int width,
                   int height) {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    useErrors(errors);
    info.err = &errors.manager;
    CompressGuard guard(&info, &buffer);
    Frame area = frame;
    area.width = width;
    area.height = height;
    if (setjmp(errors.jump)) {
        throw Failure(errors.message);
    }
    jpeg_create_compress(&info);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = frame.components;
    info.in_color_space = frame.grey ? JCS_GRAYSCALE : JCS_YCbCr;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, frame.grey ? JCS_GRAYSCALE : JCS_YCbCr);
    useFrame(info, frame);
    jvirt_barray_ptr arrays[3] = {};
    for (int k = 0; k < frame.components; ++k) {
        arrays[k] = (*info.mem->request_virt_barray)(
            reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, TRUE,
            static_cast<JDIMENSION>(area.blocksWide(k)),
            static_cast<JDIMENSION>(area.blocksHigh(k)), static_cast<JDIMENSION>(frame.v[k]));
    }
    (*info.mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(&info));
    for (int k = 0; k < frame.components; ++k) {
        const int left = mcuX * frame.h[k];
        const int top = mcuY * frame.v[k];
        // The area's padding blocks beyond the picture's own stay zero.
        const int wide = std::min(area.blocksWide(k), frame.blocksWide(k) - left);
        for (int r = 0; r < area.blocksHigh(k) && top + r < frame.blocksHigh(k); ++r) {
            JBLOCKROW row =
                (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[k],
                                                static_cast<JDIMENSION>(r), 1, TRUE)[0];
            for (int x = 0; x < wide; ++x) {
                upright.read(k, left + x, top + r, row[x]);
            }
        }
    }
    jpeg_mem_dest(&info, &buffer, &size);
    jpeg_write_coefficients(&info, arrays);
    jpeg_finish_compress(&info);
    return released(guard, size);
}

// A JPEG decoded to RGB as the general decoder does it.
Bitmap decodedRgb(const Encoded& jpeg) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    Bitmap pixels;
    useErrors(errors);
    info.err = &errors.manager;
    const DecompressGuard guard{&info};
    if (setjmp(errors.jump)) {
        throw Failure(errors.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data.get(), jpeg.size);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    pixels = Bitmap::allocate(static_cast<int>(info.output_width),
                              static_cast<int>(info.output_height), 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.row(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return pixels;
}

// RGB pixels encoded in the copy's own coding.
Encoded encodedInFrame(const Bitmap& pixels, int left, int top, int width, int height,
                       const Frame& frame) {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    useErrors(errors);
    info.err = &errors.manager;
    CompressGuard guard(&info, &buffer);
    if (setjmp(errors.jump)) {
        throw Failure(errors.message);
    }
    jpeg_create_compress(&info);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, frame.grey ? JCS_GRAYSCALE : JCS_YCbCr);
    useFrame(info, frame);
    jpeg_mem_dest(&info, &buffer, &size);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(pixels.row(top + static_cast<int>(info.next_scanline)) + left * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return released(guard, size);
}

// The blocks of `jpeg`, an MCU-aligned area in the copy's own coding, put in its place.
void putBlocks(const Encoded& jpeg, const Frame& frame, const UprightBlocks& upright, int mcuX,
               int mcuY) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    useErrors(errors);
    info.err = &errors.manager;
    const DecompressGuard guard{&info};
    if (setjmp(errors.jump)) {
        throw Failure(errors.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data.get(), jpeg.size);
    jpeg_read_header(&info, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
    for (int k = 0; k < frame.components; ++k) {
        const jpeg_component_info& c = info.comp_info[k];
        const int left = mcuX * frame.h[k];
        const int top = mcuY * frame.v[k];
        const int wide = std::min(static_cast<int>(c.width_in_blocks), frame.blocksWide(k) - left);
        const int high = std::min(static_cast<int>(c.height_in_blocks), frame.blocksHigh(k) - top);
        for (int r = 0; r < high; ++r) {
            JBLOCKROW row =
                (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[k],
                                                static_cast<JDIMENSION>(r), 1, FALSE)[0];
            for (int x = 0; x < wide; ++x) {
                upright.write(k, left + x, top + r, row[x]);
            }
        }
    }
    jpeg_finish_decompress(&info);
}

// Draws on the MCUs that `box` touches and puts them back re-encoded.
void drawOnBlocks(const Frame& frame, const UprightBlocks& upright, Box box,
                  const std::function<void(Bitmap&, int, int)>& draw) {
    const int mw = frame.mcuWidth();
    const int mh = frame.mcuHeight();
    const int x0 = std::clamp(box.x, 0, frame.width);
    const int y0 = std::clamp(box.y, 0, frame.height);
    const int x1 = std::clamp(box.x + box.width, 0, frame.width);
    const int y1 = std::clamp(box.y + box.height, 0, frame.height);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    // The MCUs the mark touches, and one more on every side for the upsampling's context.
    const int mcuLeft = x0 / mw;
    const int mcuTop = y0 / mh;
    const int mcuRight = roundUp(x1, mw);
    const int mcuBottom = roundUp(y1, mh);
    const int contextLeft = std::max(0, mcuLeft - 1);
    const int contextTop = std::max(0, mcuTop - 1);
    const int contextRight = std::min(roundUp(frame.width, mw), mcuRight + 1);
    const int contextBottom = std::min(roundUp(frame.height, mh), mcuBottom + 1);
    const auto pixelsTo = [](int mcu, int size, int side) { return std::min(mcu * size, side); };

    const int contextX = contextLeft * mw;
    const int contextY = contextTop * mh;
    Bitmap pixels = decodedRgb(areaAsJpeg(frame, upright, contextLeft, contextTop,
                                          pixelsTo(contextRight, mw, frame.width) - contextX,
                                          pixelsTo(contextBottom, mh, frame.height) - contextY));
    draw(pixels, contextX, contextY);
    const int left = mcuLeft * mw;
    const int top = mcuTop * mh;
    const Encoded drawn = encodedInFrame(pixels, left - contextX, top - contextY,
                                         pixelsTo(mcuRight, mw, frame.width) - left,
                                         pixelsTo(mcuBottom, mh, frame.height) - top, frame);
    putBlocks(drawn, frame, upright, mcuLeft, mcuTop);
}

std::uint8_t clampedByte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

Bitmap eighthFromAverages(const Frame& frame, const UprightBlocks& upright) {
    const int width = roundUp(frame.width, blockSide);
    const int height = roundUp(frame.height, blockSide);
    Bitmap rgb = Bitmap::allocate(width, height, 3);
    const int maxH = frame.maxH();
    const int maxV = frame.maxV();
    // A block's average is its DC coefficient, dequantised, over 8, around the level shift.
    const auto average = [&](int k, int x, int y) {
        return upright.dc(k, x * frame.h[k] / maxH, y * frame.v[k] / maxV) * frame.quant[k][0] /
                   8.0 +
               128.0;
    };
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = rgb.row(y);
        for (int x = 0; x < width; ++x, out += 3) {
            const double luma = average(0, x, y);
            if (frame.grey) {
                out[0] = out[1] = out[2] = clampedByte(luma);
                continue;
            }
            const double cb = average(1, x, y) - 128.0;
            const double cr = average(2, x, y) - 128.0;
            out[0] = clampedByte(luma + 1.402 * cr);
            out[1] = clampedByte(luma - 0.344136 * cb - 0.714136 * cr);
            out[2] = clampedByte(luma + 1.772 * cb);
        }
    }
    return rgb;
}

// Quantisation table `number` of a coder, as a file's headers name it: nothing when the number
// is out of range or the table was never defined.
template <typename Coder>
JQUANT_TBL* quantTable(const Coder& info, int number) {
    return number >= 0 && number < NUM_QUANT_TBLS ? info.quant_tbl_ptrs[number] : nullptr;
}

bool supported(const jpeg_decompress_struct& info) {
    const jpeg_component_info* c = info.comp_info;
    const auto simple = [](int f) { return f == 1 || f == 2; };
    if (info.num_components == 1) {
        return info.jpeg_color_space == JCS_GRAYSCALE && c[0].h_samp_factor == 1 &&
               c[0].v_samp_factor == 1;
    }
    return info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr &&
           simple(c[0].h_samp_factor) && simple(c[0].v_samp_factor) && c[1].h_samp_factor == 1 &&
           c[1].v_samp_factor == 1 && c[2].h_samp_factor == 1 && c[2].v_samp_factor == 1;
}

} // namespace

bool perfectlyTurnable(int width, int height, int mcuWidth, int mcuHeight, int orientation) {
    const bool wholeWidth = width % mcuWidth == 0;
    const bool wholeHeight = height % mcuHeight == 0;
    switch (orientation) {
    case 2:
        return wholeWidth;
    case 3:
        return wholeWidth && wholeHeight;
    case 4:
        return wholeHeight;
    case 6:
        return wholeHeight;
    case 7:
        return wholeWidth && wholeHeight;
    case 8:
        return wholeWidth;
    default:
        return true; // 1 and 5 move no edge to the top or left
    }
}

namespace {

struct Job {
    const fs::path& file;
    int orientation;
    const std::function<Box(int, int)>& boxFor;
    const std::function<void(Bitmap&, int, int)>& draw;
};

std::optional<Lossless> stampCoefficients(const Job& job) {
    const fs::path& file = job.file;
    const std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) {
        throw Failure("cannot open the file");
    }
    // Everything a jump back to setjmp must leave alone lives before it.
    CoefficientStore store;
    jpeg_decompress_struct source{};
    jpeg_compress_struct copy{};
    ErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    Lossless result;
    Frame frame;
    std::optional<UprightBlocks> upright;
    std::optional<EncoderView> view;
    useErrors(errors);
    source.err = &errors.manager;
    copy.err = &errors.manager;
    const DecompressGuard sourceGuard{&source};
    // Room for about the photo's own size, so the copy is not grown and moved time and again.
    std::error_code sizeError;
    const std::uintmax_t fileSize = fs::file_size(file, sizeError);
    if (!sizeError && fileSize < maxCoefficientBytes) {
        size = static_cast<unsigned long>(fileSize + fileSize / 16 + 65536);
        buffer = static_cast<unsigned char*>(std::malloc(size));
        size = buffer ? size : 0;
    }
    CompressGuard copyGuard(&copy, &buffer);
    if (setjmp(errors.jump)) {
        std::free(icc);
        throw Failure(errors.message);
    }
    jpeg_create_decompress(&source);
    store.serve(&source);
    jpeg_stdio_src(&source, in.get());
    jpeg_save_markers(&source, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&source, TRUE);
    const int width = static_cast<int>(source.image_width);
    const int height = static_cast<int>(source.image_height);
    if (!photo::withinLimits(width, height)) {
        throw Failure("the photo is too large");
    }
    if (!supported(source) ||
        !perfectlyTurnable(width, height, source.max_h_samp_factor * blockSide,
                           source.max_v_samp_factor * blockSide, job.orientation)) {
        return std::nullopt;
    }
    std::size_t blocks = 0;
    for (int k = 0; k < source.num_components; ++k) {
        const jpeg_component_info& c = source.comp_info[k];
        blocks += std::size_t{c.width_in_blocks + 2} * (c.height_in_blocks + 2);
    }
    if (blocks * sizeof(JBLOCK) > maxCoefficientBytes) {
        return std::nullopt;
    }
    if (jpeg_read_icc_profile(&source, &icc, &iccLength)) {
        result.icc.assign(reinterpret_cast<const char*>(icc), iccLength);
        std::free(icc);
        icc = nullptr;
    }

    const Turn turn = turnFor(job.orientation);
    frame.components = source.num_components;
    frame.grey = source.num_components == 1;
    frame.width = turn.transpose ? height : width;
    frame.height = turn.transpose ? width : height;
    for (int k = 0; k < frame.components; ++k) {
        const jpeg_component_info& c = source.comp_info[k];
        frame.h[k] = turn.transpose ? c.v_samp_factor : c.h_samp_factor;
        frame.v[k] = turn.transpose ? c.h_samp_factor : c.v_samp_factor;
    }
    jvirt_barray_ptr* storedArrays = jpeg_read_coefficients(&source);
    std::array<JBLOCKROW*, 3> stored{};
    for (int k = 0; k < frame.components; ++k) {
        const jpeg_component_info& c = source.comp_info[k];
        // A component no scan has reached yet has latched no table; its frame header's number
        // is then all there is, and nothing has checked it.
        const JQUANT_TBL* table =
            c.quant_table ? c.quant_table : quantTable(source, c.quant_tbl_no);
        if (!table) {
            throw Failure("a quantisation table is missing");
        }
        // The encoder divides by every entry; a table with a zero cannot code the mark's blocks.
        if (std::find(table->quantval, table->quantval + blockSize, 0) !=
            table->quantval + blockSize) {
            return std::nullopt;
        }
        // A transposed block's coefficients are quantised by the transposed table.
        for (int v = 0; v < blockSide; ++v) {
            for (int u = 0; u < blockSide; ++u) {
                frame.quant[k][v * blockSide + u] =
                    table->quantval[turn.transpose ? u * blockSide + v : v * blockSide + u];
            }
        }
        // Every upright block must have a stored one, padding included.
        const int storedWide = turn.transpose ? frame.blocksHigh(k) : frame.blocksWide(k);
        const int storedHigh = turn.transpose ? frame.blocksWide(k) : frame.blocksHigh(k);
        const CoefficientStore::Array* array = store.find(storedArrays[k]);
        if (!array || !array->rowPointers || array->blocksPerRow < JDIMENSION(storedWide) ||
            array->rows < JDIMENSION(storedHigh)) {
            return std::nullopt;
        }
        stored[k] = array->rowPointers;
    }
    upright.emplace(frame, turn, stored);
    if (const Box box = job.boxFor(frame.width, frame.height); !box.empty()) {
        drawOnBlocks(frame, *upright, box, job.draw);
    }
    result.eighth = eighthFromAverages(frame, *upright);

    jpeg_create_compress(&copy);
    jpeg_copy_critical_parameters(&source, &copy);
    if (turn.transpose) {
        copy.image_width = static_cast<JDIMENSION>(frame.width);
        copy.image_height = static_cast<JDIMENSION>(frame.height);
        for (int k = 0; k < frame.components; ++k) {
            copy.comp_info[k].h_samp_factor = frame.h[k];
            copy.comp_info[k].v_samp_factor = frame.v[k];
            if (JQUANT_TBL* table = quantTable(copy, copy.comp_info[k].quant_tbl_no)) {
                std::copy(frame.quant[k].begin(), frame.quant[k].end(), table->quantval);
            }
        }
    }
    copy.write_JFIF_header = FALSE;
    copy.write_Adobe_marker = FALSE;
    copy.arith_code = source.arith_code;
    if (source.progressive_mode) {
        jpeg_simple_progression(&copy);
    }
    jpeg_mem_dest(&copy, &buffer, &size);
    view.emplace(&copy, *upright);
    jpeg_write_coefficients(&copy, view->arrays());
    jpeg_finish_compress(&copy);
    jpeg_finish_decompress(&source);
    result.jpeg = released(copyGuard, size);
    result.width = frame.width;
    result.height = frame.height;
    return result;
}

} // namespace

std::optional<Lossless> stampLosslessly(const fs::path& file, int orientation,
                                        const std::function<Box(int, int)>& boxFor,
                                        const std::function<void(Bitmap&, int, int)>& draw) {
    return stampCoefficients(
        {file, orientation >= 1 && orientation <= 8 ? orientation : 1, boxFor, draw});
}

} // namespace orvane::jpeg
