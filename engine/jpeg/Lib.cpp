/*
 * Wraps libjpeg's decompressor and compressor so that every fatal libjpeg error lands in a setjmp
 * armed by the caller and becomes a Failure carrying libjpeg's message. The Encoder writes into a
 * malloc'd buffer of its own through custom destination callbacks that double it as it fills, and
 * the buffer passes to the caller through release(). decodeRgb and iccProfile are the two plain
 * reads built on these pieces.
 */
#include "engine/jpeg/Lib.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
// jerror.h after jpeglib.h, which Lib.h brings.
#include <jerror.h>

namespace orvane::jpeg {

namespace {

// The cast holds because ErrorManager starts with its jpeg_error_mgr, which is what common->err
// points to. The message is formatted into the manager before the jump, since the function that
// throws after the jump has only the manager to read it from.
[[noreturn]] void onError(j_common_ptr common) {
    auto* errors = reinterpret_cast<ErrorManager*>(common->err);
    (*common->err->format_message)(common, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings and trace messages are dropped, so damaged data that libjpeg can read past raises
// nothing.
void onMessage(j_common_ptr, int) {}

// Sets up `errors` to jump on a fatal error; damaged data that libjpeg can read past is
// decoded as far as it goes, quietly.
void useErrors(ErrorManager& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    // Until an error formats one, fail() would throw an empty message.
    errors.message[0] = '\0';
}

// Reports out of memory as libjpeg's memory destination does, with the same message.
[[noreturn]] void outOfMemory(j_common_ptr info) {
    info->err->msg_code = JERR_OUT_OF_MEMORY;
    info->err->msg_parm.i[0] = 10;
    (*info->err->error_exit)(info);
    std::abort(); // error_exit does not return
}

// What libjpeg's memory destination starts with when it is given no buffer.
constexpr std::size_t firstOutput = 4096;

} // namespace

Decoder::Decoder() {
    useErrors(errors_);
    info_.err = &errors_.manager;
    // Armed before jpeg_create_decompress so that a failure while creating is caught as well;
    // info_.err is set first because creation reports through it.
    if (setjmp(errors_.jump)) {
        jpeg_destroy_decompress(&info_); // whatever was made before the error
        fail();
    }
    jpeg_create_decompress(&info_);
}

Decoder::~Decoder() {
    jpeg_destroy_decompress(&info_);
}

void Decoder::fail() const {
    throw Failure(errors_.message);
}

Encoder::Encoder(std::size_t room, Room need)
    : errors_(&own_) {
    useErrors(own_);
    start(room, need);
}

// No useErrors here: the decoder's manager is already set up, and this encoder's errors land in
// the decoder's jmp_buf.
Encoder::Encoder(Decoder& source, std::size_t room)
    : errors_(&source.errors_) {
    start(room, Room::wanted);
}

Encoder::~Encoder() {
    destroy();
}

void Encoder::start(std::size_t room, Room need) {
    if (room > 0) {
        output_.data = static_cast<unsigned char*>(std::malloc(room));
        // A wanted room that malloc refuses is not fatal: data stays null, and the firstOutput
        // buffer is taken below instead.
        if (!output_.data && need == Room::needed) {
            throw std::bad_alloc();
        }
        output_.size = output_.data ? room : 0;
    }
    info_.err = &errors_->manager;
    if (setjmp(errors_->jump)) {
        destroy(); // the constructor does not finish, so no destructor will
        fail();
    }
    jpeg_create_compress(&info_);
    if (!output_.data) {
        output_.data = static_cast<unsigned char*>(std::malloc(firstOutput));
        if (!output_.data) {
            outOfMemory(reinterpret_cast<j_common_ptr>(&info_));
        }
        output_.size = firstOutput;
    }
    output_.manager.init_destination = &Encoder::begin;
    output_.manager.empty_output_buffer = &Encoder::grow;
    output_.manager.term_destination = &Encoder::end;
    info_.dest = &output_.manager;
}

// Shared by the destructor and the failure path. Nulling data stops a second free, and after
// release() data is already null, so free gets nothing.
void Encoder::destroy() noexcept {
    jpeg_destroy_compress(&info_);
    std::free(output_.data);
    output_.data = nullptr;
}

void Encoder::fail() const {
    throw Failure(errors_->message);
}

Encoded Encoder::release() {
    Encoded encoded;
    // used is set only by end(), so it counts written bytes only once jpeg_finish_compress has
    // run.
    encoded.size = output_.used;
    encoded.data.reset(std::exchange(output_.data, nullptr));
    return encoded;
}

void Encoder::begin(j_compress_ptr info) {
    auto* output = reinterpret_cast<Output*>(info->dest);
    output->manager.next_output_byte = output->data;
    output->manager.free_in_buffer = output->size;
}

// For example, a full 4096-byte buffer is reallocated to 8192 bytes, writing resumes at offset
// 4096, and 4096 bytes are free. The check above keeps written * 2 from overflowing.
boolean Encoder::grow(j_compress_ptr info) {
    // Called with the buffer full.
    auto* output = reinterpret_cast<Output*>(info->dest);
    const std::size_t written = output->size;
    if (written > SIZE_MAX / 2) {
        outOfMemory(reinterpret_cast<j_common_ptr>(info));
    }
    auto* larger = static_cast<unsigned char*>(std::realloc(output->data, written * 2));
    if (!larger) {
        outOfMemory(reinterpret_cast<j_common_ptr>(info)); // the old buffer is still ours
    }
    output->data = larger;
    output->size = written * 2;
    output->manager.next_output_byte = larger + written;
    output->manager.free_in_buffer = output->size - written;
    return TRUE;
}

void Encoder::end(j_compress_ptr info) {
    auto* output = reinterpret_cast<Output*>(info->dest);
    output->used = output->size - output->manager.free_in_buffer;
}

Bitmap decodeRgb(std::span<const std::uint8_t> jpeg, int side) {
    Decoder decoder;
    jpeg_decompress_struct& info = decoder.info();
    Bitmap pixels;
    if (setjmp(decoder.jump())) {
        decoder.fail();
    }
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    const unsigned longer = std::max(info.image_width, info.image_height);
    // For example, with a longer side of 4000 and side 600, 4000/8 = 500 is too small but 4000/4 =
    // 1000 is enough, so the output is 1000 pixels long. With the default side no denominator
    // qualifies and the picture stays whole.
    for (unsigned denom : {8u, 4u, 2u}) {
        if (longer / denom >= static_cast<unsigned>(side)) {
            info.scale_denom = denom;
            break;
        }
    }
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

std::string iccProfile(jpeg_decompress_struct& info) {
    JOCTET* data = nullptr;
    unsigned int length = 0;
    // Only finds a profile when APP2 markers were saved before the header was read, as
    // readStoredPicture does.
    if (!jpeg_read_icc_profile(&info, &data, &length)) {
        return {};
    }
    // Made after the libjpeg call, so nothing with a destructor is alive during it, and it frees
    // libjpeg's malloc'd copy even if building the string throws.
    const std::unique_ptr<JOCTET, void (*)(void*)> owned(data, &std::free);
    return std::string(reinterpret_cast<const char*>(data), length);
}

} // namespace orvane::jpeg
