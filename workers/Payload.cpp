/*
 * Encodes payload fields little-endian: a u32 as four bytes, low byte first; an f64 as its 64-bit
 * pattern in two u32 halves, low half first; text as a u32 length and then its bytes; optional
 * text as a u32 flag of 0 or 1 before the text. The reader decodes the same layout. Once any read
 * fails, ok_ stays false, so every later read and finished() fail too.
 */
#include "workers/Payload.h"

#include <bit>
#include <cstring>

namespace orvane::workers {

PayloadWriter& PayloadWriter::u32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        // For 0x01020304 the bytes are 04 03 02 01.
        bytes_.push_back(std::byte((value >> shift) & 0xff));
    }
    return *this;
}

PayloadWriter& PayloadWriter::f64(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    u32(std::uint32_t(bits));
    return u32(std::uint32_t(bits >> 32));
}

PayloadWriter& PayloadWriter::text(std::string_view value) {
    u32(std::uint32_t(value.size()));
    const auto* first = reinterpret_cast<const std::byte*>(value.data());
    bytes_.insert(bytes_.end(), first, first + value.size());
    return *this;
}

PayloadWriter& PayloadWriter::optionalText(const std::optional<std::string>& value) {
    u32(value ? 1 : 0);
    return value ? text(*value) : *this;
}

bool PayloadReader::take(std::size_t count, const std::byte*& at) {
    // Comparing count with what is left, rather than offset_ + count with the size, cannot
    // overflow, since offset_ never exceeds the size.
    if (!ok_ || count > payload_.size() - offset_) {
        ok_ = false;
        return false;
    }
    at = payload_.data() + offset_;
    offset_ += count;
    return true;
}

bool PayloadReader::u32(std::uint32_t& value) {
    const std::byte* at = nullptr;
    if (!take(4, at)) {
        return false;
    }
    value = 0;
    // Starting from the last of the four bytes rebuilds the little-endian value: 04 03 02 01 gives
    // 0x01020304.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | std::uint32_t(at[i]);
    }
    return true;
}

bool PayloadReader::f64(double& value) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    if (!u32(low) || !u32(high)) {
        return false;
    }
    value = std::bit_cast<double>(std::uint64_t(high) << 32 | low);
    return true;
}

bool PayloadReader::text(std::string& value, std::size_t maxLength) {
    std::uint32_t length = 0;
    const std::byte* at = nullptr;
    // An over-long length is refused before take(), so no bytes are consumed for it.
    if (!u32(length) || length > maxLength || !take(length, at)) {
        ok_ = false;
        return false;
    }
    value.assign(reinterpret_cast<const char*>(at), length);
    return true;
}

bool PayloadReader::optionalText(std::optional<std::string>& value, std::size_t maxLength) {
    std::uint32_t present = 0;
    // Any flag other than 0 or 1 fails the payload.
    if (!u32(present) || present > 1) {
        ok_ = false;
        return false;
    }
    if (present == 0) {
        value.reset();
        return true;
    }
    std::string text;
    if (!this->text(text, maxLength)) {
        return false;
    }
    value = std::move(text);
    return true;
}

} // namespace orvane::workers
