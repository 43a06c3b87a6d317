#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvane {

// Zero-filled room for a large buffer that is filled at once, taken in large pages where the
// system offers them: tens of thousands of page faults otherwise cost as much as the work done
// in the buffer. Throws std::bad_alloc. Engine-internal.
std::shared_ptr<std::uint8_t[]> largePagesOf(std::size_t size);

} // namespace orvane
