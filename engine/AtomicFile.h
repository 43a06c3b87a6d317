#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <span>

namespace orvane {

// Puts `bytes` at `target` in one step: they are written to a temporary file in the target's
// folder (unnamed where the file system allows, so nothing is left behind even if the process
// dies), flushed to disk and only then renamed over the target. A failed or interrupted write
// therefore never leaves a partial file and never destroys an earlier file at `target`.
// Temporary names are short and of fixed length, so any name the folder accepts can be written.
// Throws std::system_error; the folder must exist.
void writeFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// The same with the file's bytes given in pieces, written one after the other.
void writeFileAtomically(const std::filesystem::path& target,
                         std::initializer_list<std::span<const std::uint8_t>> pieces);

// The same, except that nothing is ever replaced: the file takes `target` only if no file is
// there at the moment it is put in place. When another writer (another program, another
// thread) took the name meanwhile, it asks `nextFree` for another name and tries that one.
// Returns the name the file got.
std::filesystem::path
writeNewFileAtomically(const std::filesystem::path& target,
                       std::initializer_list<std::span<const std::uint8_t>> pieces,
                       const std::function<std::filesystem::path()>& nextFree);

} // namespace orvane
