#pragma once

#include "engine/Bitmap.h"
#include "engine/jpeg/Encoded.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

// libjpeg behind one boundary: a decoder and an encoder that create and destroy what libjpeg
// makes for them and turn its fatal errors into Failure. Engine-internal.
//
// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the setjmp of the function in progress, which then throws Failure with libjpeg's message.
// setjmp cannot move into a helper, whose frame would be gone when the jump comes, so each
// function that calls into libjpeg arms its coder itself, before its first call:
//
//     Decoder decoder;
//     if (setjmp(decoder.jump())) {
//         decoder.fail();
//     }
//
// A coder handed to another function is armed again there before its next call. The jump
// skips the frames between libjpeg and setjmp without destroying anything: no object with a
// destructor may be created after setjmp and still be alive when libjpeg is called, and a local
// changed after setjmp has no reliable value after the jump. So what the failure path needs,
// and every object with a destructor that lives across a call into libjpeg, is made before
// setjmp.
namespace orvane::jpeg {

// A coder's error handling: libjpeg's error manager, where to jump and the message.
struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// A created decompressor, destroyed with its holder. Damaged data that libjpeg can read past is
// decoded as far as it goes, quietly.
class Decoder {
public:
    // Throws Failure when libjpeg cannot create it.
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    jpeg_decompress_struct& info() { return info_; }
    std::jmp_buf& jump() { return errors_.jump; }
    // Throws Failure with libjpeg's message: what an armed decoder does after the jump.
    [[noreturn]] void fail() const;

private:
    friend class Encoder;
    ErrorManager errors_{};
    jpeg_decompress_struct info_{};
};

// A created compressor writing to memory of its holder's, which owns the output until it is
// released; destroyed with its holder.
class Encoder {
public:
    // Whether the encoder may start without the room asked for up front.
    enum class Room { wanted, needed };

    // Output starts in `room` bytes taken up front, for a caller who knows about how large it
    // will be; without them (none asked, or a wanted room that cannot be had) it starts small,
    // and it grows by doubling. Throws std::bad_alloc when a needed room cannot be had, Failure
    // when libjpeg cannot create the encoder.
    explicit Encoder(std::size_t room = 0, Room need = Room::wanted);
    // An encoder for a copy from `source`, whose errors jump where the decoder's do, so that
    // one setjmp covers both. `source` must outlive it.
    Encoder(Decoder& source, std::size_t room);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    jpeg_compress_struct& info() { return info_; }
    std::jmp_buf& jump() { return errors_->jump; }
    // Throws Failure with libjpeg's message: what an armed encoder does after the jump.
    [[noreturn]] void fail() const;

    // The output of a finished encoder, from now on the caller's.
    Encoded release();

private:
    // Where libjpeg writes. libjpeg's own memory destination hands a buffer it has grown to its
    // caller only when the encoder finishes, which leaves one abandoned by a failure to no one.
    struct Output {
        jpeg_destination_mgr manager; // first: libjpeg hands this back as the destination
        unsigned char* data = nullptr;
        std::size_t size = 0;
        std::size_t used = 0; // once finished
    };
    static void begin(j_compress_ptr info);
    static boolean grow(j_compress_ptr info);
    static void end(j_compress_ptr info);

    void start(std::size_t room, Room need);
    void destroy() noexcept;

    ErrorManager own_{};
    ErrorManager* errors_;
    jpeg_compress_struct info_{};
    Output output_{};
};

// `jpeg` decoded to RGB, scaled to the smallest of 1/8, 1/4 and 1/2 of its size that still has
// at least `side` pixels on its longer side: whole when none has, and by default. Throws Failure.
Bitmap decodeRgb(std::span<const std::uint8_t> jpeg, int side = std::numeric_limits<int>::max());

// The ICC profile of the header `info` has read; empty when there is none. Calls into libjpeg,
// so only under an armed coder, and holds nothing with a destructor while it does.
std::string iccProfile(jpeg_decompress_struct& info);

} // namespace orvane::jpeg
