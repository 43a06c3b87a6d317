#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>

// What the JPEG code gives back: encoded bytes, or the failure to read or write them.
// Engine-internal.
namespace orvane::jpeg {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Encoded bytes, in the encoder's own buffer.
struct Encoded {
    std::unique_ptr<std::uint8_t, void (*)(void*)> data{nullptr, &std::free};
    std::size_t size = 0;

    std::span<const std::uint8_t> span() const { return {data.get(), size}; }
};

} // namespace orvane::jpeg
