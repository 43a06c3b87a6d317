#include "engine/JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/mman.h>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

namespace orvane::jpeg {

namespace fs = std::filesystem;

namespace {

constexpr int stripRows = 16; // the tallest MCU

// libjpeg reports fatal errors by calling error_exit, which must not return: it jumps back
// to the setjmp of the call in progress, which then throws.
struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr common) {
    auto* errors = reinterpret_cast<ErrorManager*>(common->err);
    (*common->err->format_message)(common, errors->message);
    std::longjmp(errors->jump, 1);
}

// Damaged data that libjpeg can read past is decoded as far as it goes, quietly.
void onMessage(j_common_ptr, int) {}

void useErrors(ErrorManager& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    errors.message[0] = '\0';
}

struct DecompressGuard {
    jpeg_decompress_struct* info;
    ~DecompressGuard() { jpeg_destroy_decompress(info); }
};

// Owns the encoder and its output buffer. The encoder replaces a buffer that turns out too
// small by a larger one of its own and leaves the first one to its owner.
class CompressGuard {
public:
    CompressGuard(jpeg_compress_struct* info, unsigned char** buffer)
        : info_(info)
        , buffer_(buffer)
        , initial_(*buffer) {}
    ~CompressGuard() {
        jpeg_destroy_compress(info_);
        if (initial_ != *buffer_) {
            std::free(initial_);
        }
        std::free(*buffer_);
    }
    CompressGuard(const CompressGuard&) = delete;
    CompressGuard& operator=(const CompressGuard&) = delete;

    // The finished buffer, from now on the caller's.
    unsigned char* release() {
        unsigned char* done = *buffer_;
        if (initial_ != done) {
            std::free(initial_);
        }
        initial_ = nullptr;
        *buffer_ = nullptr;
        return done;
    }

private:
    jpeg_compress_struct* info_;
    unsigned char** buffer_;
    unsigned char* initial_;
};

// Room for a whole decoded photo. It is filled at once, so it is taken in large pages where
// the system offers them: tens of thousands of page faults otherwise cost as much as decoding.
// Not zeroed beyond what the system does.
std::shared_ptr<std::uint8_t[]> photoBuffer(std::size_t size) {
#if defined(MADV_HUGEPAGE)
    void* memory =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    ::madvise(memory, size, MADV_HUGEPAGE);
    return std::shared_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(memory),
                                           [size](std::uint8_t* p) { ::munmap(p, size); });
#else
    return std::make_shared_for_overwrite<std::uint8_t[]>(size);
#endif
}

bool transposes(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

int normalised(int orientation) {
    return orientation >= 2 && orientation <= 8 ? orientation : 1;
}

// Where an upright pixel (X, Y) is stored, for a picture W by H upright.
struct StoredAt {
    int orientation;
    int uprightW;
    int uprightH;

    // For orientations 1 to 4 the stored row depends on Y and the column on X; for 5 to 8 the
    // stored row depends on X and the column on Y.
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
};

StoredAt storedAt(const Bitmap& stored, int orientation) {
    const int o = normalised(orientation);
    return {o, uprightWidth(stored, o), uprightHeight(stored, o)};
}

// Upright rows y0 .. y0 + count - 1 into `strip`.
void fillStrip(const Bitmap& stored, const StoredAt& at, int y0, int count, Bitmap& strip) {
    const int width = at.uprightW;
    if (!transposes(at.orientation)) {
        for (int k = 0; k < count; ++k) {
            const std::uint8_t* from = stored.row(at.rowFor(0, y0 + k));
            std::uint8_t* to = strip.row(k);
            if (at.columnFor(0, 0) == 0) {
                std::memcpy(to, from, static_cast<std::size_t>(width) * 3);
            } else {
                for (int x = 0; x < width; ++x) {
                    std::memcpy(to + x * 3, from + (width - 1 - x) * 3, 3);
                }
            }
        }
        return;
    }
    // Each stored row gives one column of the strip: `count` neighbouring pixels, read
    // together so that the stored rows stay in cache from one strip to the next.
    int columns[stripRows];
    for (int k = 0; k < count; ++k) {
        columns[k] = at.columnFor(0, y0 + k) * 3;
    }
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* from = stored.row(at.rowFor(x, 0));
        const std::size_t offset = static_cast<std::size_t>(x) * 3;
        for (int k = 0; k < count; ++k) {
            std::uint8_t* to = strip.row(k) + offset;
            const std::uint8_t* pixel = from + columns[k];
            to[0] = pixel[0];
            to[1] = pixel[1];
            to[2] = pixel[2];
        }
    }
}

Sampling samplingOf(const jpeg_decompress_struct& info) {
    const jpeg_component_info* c = info.comp_info;
    if (c[1].h_samp_factor != c[2].h_samp_factor || c[1].v_samp_factor != c[2].v_samp_factor ||
        c[0].h_samp_factor % c[1].h_samp_factor != 0 ||
        c[0].v_samp_factor % c[1].v_samp_factor != 0) {
        return {};
    }
    return {c[0].h_samp_factor / c[1].h_samp_factor, c[0].v_samp_factor / c[1].v_samp_factor};
}

} // namespace

bool looksLikeJpeg(const fs::path& file) {
    const std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    unsigned char magic[3] = {};
    return in && std::fread(magic, 1, 3, in.get()) == 3 && magic[0] == 0xff && magic[1] == 0xd8 &&
           magic[2] == 0xff;
}

int uprightWidth(const Bitmap& stored, int orientation) {
    return transposes(normalised(orientation)) ? stored.height : stored.width;
}

int uprightHeight(const Bitmap& stored, int orientation) {
    return transposes(normalised(orientation)) ? stored.width : stored.height;
}

std::optional<Decoded> decodeColour(const fs::path& file) {
    const std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) {
        throw Failure("cannot open the file");
    }
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    Decoded decoded;
    std::vector<JSAMPROW> rows(stripRows);
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    useErrors(errors);
    info.err = &errors.manager;
    const DecompressGuard guard{&info}; // safe on a struct that was never created
    if (setjmp(errors.jump)) {
        std::free(icc);
        throw Failure(errors.message);
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in.get());
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 3 ||
        (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB)) {
        return std::nullopt;
    }
    decoded.sampling = samplingOf(info);
    if (jpeg_read_icc_profile(&info, &icc, &iccLength)) {
        decoded.icc.assign(reinterpret_cast<const char*>(icc), iccLength);
        std::free(icc);
        icc = nullptr;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    decoded.pixels.width = static_cast<int>(info.output_width);
    decoded.pixels.height = static_cast<int>(info.output_height);
    decoded.pixels.channels = 3;
    decoded.pixels.stride = static_cast<std::size_t>(info.output_width) * 3;
    decoded.pixels.pixels = photoBuffer(decoded.pixels.stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        const auto first = static_cast<int>(info.output_scanline);
        const int count = std::min<int>(stripRows, static_cast<int>(info.output_height) - first);
        for (int k = 0; k < count; ++k) {
            rows[k] = decoded.pixels.row(first + k);
        }
        jpeg_read_scanlines(&info, rows.data(), static_cast<JDIMENSION>(count));
    }
    jpeg_finish_decompress(&info);
    return decoded;
}

Bitmap uprightRegion(const Bitmap& stored, int orientation, int x, int y, int width, int height) {
    const StoredAt at = storedAt(stored, orientation);
    Bitmap region = Bitmap::allocate(width, height, 3);
    for (int j = 0; j < height; ++j) {
        std::uint8_t* to = region.row(j);
        for (int i = 0; i < width; ++i) {
            const int X = x + i;
            const int Y = y + j;
            std::memcpy(to + i * 3, stored.row(at.rowFor(X, Y)) + at.columnFor(X, Y) * 3, 3);
        }
    }
    return region;
}

Encoded encodeUpright(const Bitmap& stored, int orientation, const Bitmap& patch, int patchX,
                      int patchY, const EncodeOptions& options) {
    const StoredAt at = storedAt(stored, orientation);
    jpeg_compress_struct info{};
    ErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    Bitmap strip = Bitmap::allocate(at.uprightW, stripRows, 3);
    std::vector<JSAMPROW> rows(stripRows);
    // Room for the whole file up front: the encoder would otherwise grow its buffer by copying.
    // Pages that stay unused are never touched.
    unsigned long capacity = static_cast<unsigned long>(at.uprightW) * at.uprightH + 65536;
    buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (!buffer) {
        throw std::bad_alloc();
    }
    size = capacity;
    useErrors(errors);
    info.err = &errors.manager;
    CompressGuard guard(&info, &buffer); // safe on a struct that was never created
    if (setjmp(errors.jump)) {
        throw Failure(errors.message);
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(at.uprightW);
    info.image_height = static_cast<JDIMENSION>(at.uprightH);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    info.dct_method = JDCT_ISLOW;
    info.optimize_coding = FALSE;
    info.comp_info[0].h_samp_factor = options.sampling.horizontal;
    info.comp_info[0].v_samp_factor = options.sampling.vertical;
    for (int c = 1; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    for (int k = 0; k < stripRows; ++k) {
        rows[k] = strip.row(k);
    }
    const bool patched = !patch.empty();
    while (info.next_scanline < info.image_height) {
        const auto y0 = static_cast<int>(info.next_scanline);
        const int count = std::min(stripRows, at.uprightH - y0);
        fillStrip(stored, at, y0, count, strip);
        if (patched) {
            for (int k = 0; k < count; ++k) {
                const int py = y0 + k - patchY;
                if (py >= 0 && py < patch.height) {
                    std::memcpy(strip.row(k) + static_cast<std::size_t>(patchX) * 3, patch.row(py),
                                static_cast<std::size_t>(patch.width) * 3);
                }
            }
        }
        jpeg_write_scanlines(&info, rows.data(), static_cast<JDIMENSION>(count));
    }
    jpeg_finish_compress(&info);
    Encoded encoded;
    encoded.size = size;
    encoded.data.reset(guard.release());
    return encoded;
}

} // namespace orvane::jpeg
