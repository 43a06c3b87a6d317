// The libjpeg boundary: libjpeg's fatal errors become Failure with libjpeg's own message,
// whichever coder meets them and however far it got; what it can read past is read quietly.
#include "engine/jpeg/Lib.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
// jerror.h after jpeglib.h, which Lib.h brings.
#include <jerror.h>

namespace orvane {
namespace {

// libjpeg's text for error `code`, from its own table.
std::string libjpegMessage(int code, int first = 0, int second = 0) {
    jpeg_error_mgr errors{};
    jpeg_std_error(&errors);
    jpeg_decompress_struct info{};
    info.err = &errors;
    errors.msg_code = code;
    errors.msg_parm.i[0] = first;
    errors.msg_parm.i[1] = second;
    char text[JMSG_LENGTH_MAX];
    (*errors.format_message)(reinterpret_cast<j_common_ptr>(&info), text);
    return text;
}

constexpr int side = 256;

// A sample of noise, the same at every call.
JSAMPLE noiseAt(std::uint32_t index) {
    index = (index ^ 61) ^ (index >> 16);
    index *= 9;
    index ^= index >> 4;
    index *= 0x27d4eb2d;
    return static_cast<JSAMPLE>(index >> 24);
}

// A noisy colour square at full quality, `rows` rows of it written before the encoder is
// finished. Noise compresses badly, so a few rows outgrow the encoder's first buffer.
jpeg::Encoded noise(int rows) {
    jpeg::Encoder encoder;
    jpeg_compress_struct& info = encoder.info();
    std::vector<JSAMPLE> row(side * 3);
    if (setjmp(encoder.jump())) {
        encoder.fail();
    }
    info.image_width = side;
    info.image_height = side;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (static_cast<int>(info.next_scanline) < rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            row[i] = noiseAt(info.next_scanline * side * 3 + static_cast<std::uint32_t>(i));
        }
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    return encoder.release();
}

std::vector<std::uint8_t> bytes(const jpeg::Encoded& encoded, std::size_t count) {
    return {encoded.data.get(), encoded.data.get() + std::min(count, encoded.size)};
}

TEST(JpegLib, LibjpegErrorsBecomeFailuresWithItsMessage) {
    const std::vector<std::uint8_t> notJpeg = {'h', 'e', 'l', 'l', 'o'};
    const std::vector<std::uint8_t> startOnly = {0xff, 0xd8};
    const struct {
        const char* name;
        std::function<void()> run;
        std::string message;
    } cases[] = {
        {"a decoder on what is no JPEG", [&] { jpeg::decodeRgb(notJpeg); },
         libjpegMessage(JERR_NO_SOI, 'h', 'e')},
        // The missing rest is only a warning; that there is no picture is the error.
        {"a decoder on a JPEG's start alone", [&] { jpeg::decodeRgb(startOnly); },
         libjpegMessage(JERR_NO_IMAGE)},
        // With its output already grown past its first buffer, all of which is freed.
        {"an encoder finished too early", [] { noise(side / 2); },
         libjpegMessage(JERR_TOO_LITTLE_DATA)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            ADD_FAILURE() << "no failure";
        } catch (const jpeg::Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), c.message);
        }
    }
}

TEST(JpegLib, DamagedDataIsDecodedAsFarAsItGoes) {
    const jpeg::Encoded whole = noise(side);
    const Bitmap half = jpeg::decodeRgb(bytes(whole, whole.size / 2));
    EXPECT_EQ(half.width, side);
    EXPECT_EQ(half.height, side);
}

TEST(JpegLib, RgbIsDecodedAtTheSmallestScaleThatKeepsTheSide) {
    const jpeg::Encoded jpeg = noise(side);
    const struct {
        int side;
        int width;
    } cases[] = {{1, side / 8},
                 {side / 8, side / 8},
                 {side / 8 + 1, side / 4},
                 {side / 2, side / 2},
                 {side / 2 + 1, side}};
    for (const auto& c : cases) {
        EXPECT_EQ(jpeg::decodeRgb(jpeg.span(), c.side).width, c.width) << c.side;
    }
    EXPECT_EQ(jpeg::decodeRgb(jpeg.span()).width, side);
}

} // namespace
} // namespace orvane
