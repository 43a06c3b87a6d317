#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace orvane {

// Puts `bytes` at `target` in one step: they are written to a temporary file in the target's
// folder (unnamed where the file system allows, so nothing is left behind even if the process
// dies), flushed to disk and only then renamed over the target. A failed or interrupted write
// therefore never leaves a partial file and never destroys an earlier file at `target`.
// Throws std::system_error; the folder must exist.
void writeFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

} // namespace orvane
