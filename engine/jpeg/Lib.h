#pragma once

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

// The libjpeg handles shared by the direct codec and the thumbnail maker: its error handling
// turned into a jump back to the call in progress, and owners that destroy what it created.
// Engine-internal.
namespace orvane::jpeg {

// libjpeg reports fatal errors by calling error_exit, which must not return: it jumps back
// to the setjmp of the call in progress, which then throws with `message`.
struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Sets up `errors` to jump on a fatal error; damaged data that libjpeg can read past is
// decoded as far as it goes, quietly.
void useErrors(ErrorManager& errors);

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

} // namespace orvane::jpeg
