#include "engine/jpeg/Lossless.h"

#include "engine/PhotoLimits.h"
#include "engine/jpeg/Coefficients.h"
#include "engine/jpeg/Frame.h"
#include "engine/jpeg/Lib.h"
#include "engine/jpeg/UprightBlocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace orvane::jpeg {

namespace {

// Coefficients held at once; larger photos take the decode-and-encode path, which streams.
constexpr std::size_t maxCoefficientBytes = std::size_t{256} << 20;

// The blocks of an MCU-aligned area of the upright picture, as a JPEG of their own.
Encoded areaAsJpeg(const Frame& frame, const UprightBlocks& upright, int mcuX, int mcuY, int width,
                   int height) {
    Encoder encoder;
    jpeg_compress_struct& info = encoder.info();
    Frame area = frame;
    area.width = width;
    area.height = height;
    if (setjmp(encoder.jump())) {
        encoder.fail();
    }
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
    jpeg_write_coefficients(&info, arrays);
    jpeg_finish_compress(&info);
    return encoder.release();
}

// RGB pixels encoded in the copy's own coding.
Encoded encodedInFrame(const Bitmap& pixels, int left, int top, int width, int height,
                       const Frame& frame) {
    Encoder encoder;
    jpeg_compress_struct& info = encoder.info();
    if (setjmp(encoder.jump())) {
        encoder.fail();
    }
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, frame.grey ? JCS_GRAYSCALE : JCS_YCbCr);
    useFrame(info, frame);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(pixels.row(top + static_cast<int>(info.next_scanline)) + left * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return encoder.release();
}

// The blocks of `jpeg`, an MCU-aligned area in the copy's own coding, put in its place.
void putBlocks(const Encoded& jpeg, const Frame& frame, const UprightBlocks& upright, int mcuX,
               int mcuY) {
    Decoder decoder;
    jpeg_decompress_struct& info = decoder.info();
    if (setjmp(decoder.jump())) {
        decoder.fail();
    }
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
    const Encoded context = areaAsJpeg(frame, upright, contextLeft, contextTop,
                                       pixelsTo(contextRight, mw, frame.width) - contextX,
                                       pixelsTo(contextBottom, mh, frame.height) - contextY);
    Bitmap pixels = decodeRgb(context.span());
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

// The photo as its coefficients were read, and the coding of its upright copy.
struct Stored {
    Turn turn;
    Frame frame;
    std::array<JBLOCKROW*, 3> blocks{}; // per component, in the coefficient store
    std::string icc;
};

// Reads the photo's header and coefficients, and works out the copy's frame. Nothing when the
// photo cannot take this path. Throws Failure.
std::optional<Stored> readStoredPicture(Decoder& source, CoefficientStore& store,
                                        std::span<const std::uint8_t> file, int orientation) {
    jpeg_decompress_struct& info = source.info();
    Stored stored;
    if (setjmp(source.jump())) {
        source.fail();
    }
    store.serve(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&info, TRUE);
    const int width = static_cast<int>(info.image_width);
    const int height = static_cast<int>(info.image_height);
    if (!photo::withinLimits(width, height)) {
        throw Failure("the photo is too large");
    }
    if (!supported(info) || !perfectlyTurnable(width, height, info.max_h_samp_factor * blockSide,
                                               info.max_v_samp_factor * blockSide, orientation)) {
        return std::nullopt;
    }
    std::size_t blocks = 0;
    for (int k = 0; k < info.num_components; ++k) {
        const jpeg_component_info& c = info.comp_info[k];
        blocks += std::size_t{c.width_in_blocks + 2} * (c.height_in_blocks + 2);
    }
    if (blocks * sizeof(JBLOCK) > maxCoefficientBytes) {
        return std::nullopt;
    }
    stored.icc = iccProfile(info);

    const Turn turn = turnFor(orientation);
    Frame& frame = stored.frame;
    stored.turn = turn;
    frame.components = info.num_components;
    frame.grey = info.num_components == 1;
    frame.width = turn.transpose ? height : width;
    frame.height = turn.transpose ? width : height;
    for (int k = 0; k < frame.components; ++k) {
        const jpeg_component_info& c = info.comp_info[k];
        frame.h[k] = turn.transpose ? c.v_samp_factor : c.h_samp_factor;
        frame.v[k] = turn.transpose ? c.h_samp_factor : c.v_samp_factor;
    }
    jvirt_barray_ptr* storedArrays = jpeg_read_coefficients(&info);
    for (int k = 0; k < frame.components; ++k) {
        const jpeg_component_info& c = info.comp_info[k];
        // A component no scan has reached yet has latched no table; its frame header's number
        // is then all there is, and nothing has checked it.
        const JQUANT_TBL* table = c.quant_table ? c.quant_table : quantTable(info, c.quant_tbl_no);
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
        stored.blocks[k] = array->rowPointers;
    }
    return stored;
}

// Room for about the photo's own size, so the copy is not grown and moved time and again; none
// when the size is unknown or beyond what this path holds.
std::size_t roomForCopyOf(std::span<const std::uint8_t> file) {
    const std::size_t size = file.size();
    return size < maxCoefficientBytes ? size + size / 16 + 65536 : 0;
}

// The upright copy, written from the blocks with the photo's own coding: its tables, sampling
// turned with the picture, baseline or progressive, Huffman or arithmetic. Throws Failure.
Encoded writeCopy(Decoder& source, const Stored& stored, UprightBlocks& upright, std::size_t room) {
    Encoder copy(source, room);
    jpeg_compress_struct& info = copy.info();
    const Frame& frame = stored.frame;
    std::optional<EncoderView> view;
    if (setjmp(copy.jump())) {
        copy.fail();
    }
    jpeg_copy_critical_parameters(&source.info(), &info);
    if (stored.turn.transpose) {
        info.image_width = static_cast<JDIMENSION>(frame.width);
        info.image_height = static_cast<JDIMENSION>(frame.height);
        for (int k = 0; k < frame.components; ++k) {
            info.comp_info[k].h_samp_factor = frame.h[k];
            info.comp_info[k].v_samp_factor = frame.v[k];
            if (JQUANT_TBL* table = quantTable(info, info.comp_info[k].quant_tbl_no)) {
                std::copy(frame.quant[k].begin(), frame.quant[k].end(), table->quantval);
            }
        }
    }
    info.write_JFIF_header = FALSE;
    info.write_Adobe_marker = FALSE;
    info.arith_code = source.info().arith_code;
    if (source.info().progressive_mode) {
        jpeg_simple_progression(&info);
    }
    view.emplace(&info, upright);
    jpeg_write_coefficients(&info, view->arrays());
    jpeg_finish_compress(&info);
    jpeg_finish_decompress(&source.info());
    return copy.release();
}

struct Job {
    std::span<const std::uint8_t> file;
    int orientation;
    const std::function<Box(int, int)>& boxFor;
    const std::function<void(Bitmap&, int, int)>& draw;
};

// Read, draw, write. Each phase arms the source decoder itself before calling into it; between
// them nothing does.
std::optional<Lossless> stampCoefficients(const Job& job) {
    // The store outlives the decoder that reads into it.
    CoefficientStore store;
    Decoder source;
    std::optional<Stored> stored = readStoredPicture(source, store, job.file, job.orientation);
    if (!stored) {
        return std::nullopt;
    }
    const Frame& frame = stored->frame;
    UprightBlocks upright(frame, stored->turn, stored->blocks);
    if (const Box box = job.boxFor(frame.width, frame.height); !box.empty()) {
        drawOnBlocks(frame, upright, box, job.draw);
    }
    Lossless result;
    result.eighth = eighthFromAverages(frame, upright);
    result.jpeg = writeCopy(source, *stored, upright, roomForCopyOf(job.file));
    result.icc = std::move(stored->icc);
    result.width = frame.width;
    result.height = frame.height;
    return result;
}

} // namespace

std::optional<Lossless> stampLosslessly(std::span<const std::uint8_t> file, int orientation,
                                        const std::function<Box(int, int)>& boxFor,
                                        const std::function<void(Bitmap&, int, int)>& draw) {
    return stampCoefficients(
        {file, orientation >= 1 && orientation <= 8 ? orientation : 1, boxFor, draw});
}

} // namespace orvane::jpeg
