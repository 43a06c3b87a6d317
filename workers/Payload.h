#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The fields of a message's payload, written and read in one order by both ends. Reading checks
// every length against what is left, so a payload from a worker that was taken over can only
// fail to read, never read past its end.
namespace orvane::workers {

class PayloadWriter {
public:
    PayloadWriter& u32(std::uint32_t value);
    PayloadWriter& f64(double value);
    PayloadWriter& text(std::string_view value);
    PayloadWriter& optionalText(const std::optional<std::string>& value);

    const std::vector<std::byte>& bytes() const { return bytes_; }

private:
    std::vector<std::byte> bytes_;
};

class PayloadReader {
public:
    explicit PayloadReader(std::span<const std::byte> payload)
        : payload_(payload) {}

    // Each reads the next field; false, and every later read false too, when it is not there.
    bool u32(std::uint32_t& value);
    bool f64(double& value);
    bool text(std::string& value, std::size_t maxLength);
    bool optionalText(std::optional<std::string>& value, std::size_t maxLength);
    // True when every field was read and nothing is left over.
    bool finished() const { return ok_ && offset_ == payload_.size(); }

private:
    bool take(std::size_t count, const std::byte*& at);

    std::span<const std::byte> payload_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

} // namespace orvane::workers
