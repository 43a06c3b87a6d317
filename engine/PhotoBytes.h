#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace orvane {

// A photo's bytes and the name it goes by, the one thing every reading of a photo looks at: a
// reader never opens a path itself, so one that may not open any can be handed these. Copies
// share the bytes, which live as long as any copy does; they are never written.
class PhotoBytes {
public:
    // The file at `path` mapped read-only: a regular file after following links; nothing for
    // anything else (folder, FIFO, device) or when it cannot be opened or mapped. An empty file
    // gives empty bytes.
    static std::optional<PhotoBytes> map(const std::filesystem::path& path);
    // The same from a descriptor opened for reading (the descriptor is not kept; the mapping
    // is). `name` is the path the file goes by: its extension and the sentences use it.
    static std::optional<PhotoBytes> map(int descriptor, std::filesystem::path name);
    // Bytes already in memory (tests, fuzzing), kept by the value.
    static PhotoBytes of(std::vector<std::uint8_t> bytes, std::filesystem::path name);

    const std::filesystem::path& name() const { return name_; }
    // Never a null pointer, even when empty.
    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    PhotoBytes(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes,
               std::filesystem::path name);

    std::shared_ptr<const void> owner_; // the mapping or the vector
    std::span<const std::uint8_t> bytes_;
    std::filesystem::path name_;
};

} // namespace orvane
