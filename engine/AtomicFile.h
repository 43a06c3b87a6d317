#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>

namespace orvane {

// A file being written in `folder`, put in place in one step once it is complete: unnamed
// where the file system allows (so nothing is left behind even if the process dies), else under
// a hidden temporary name of fixed length, so any name the folder accepts can be given. Its
// descriptor may be handed to another process to fill.
class PendingFile {
public:
    // Throws std::system_error; the folder must exist.
    explicit PendingFile(const std::filesystem::path& folder);
    // Removes a file that was not committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Open for writing, at offset 0 until something is written.
    int descriptor() const { return fd_; }

    // Flushes the file to disk and puts it at `target`, replacing whatever is there, so a failed
    // or interrupted write never leaves a partial file and never destroys an earlier one.
    // Returns `target`. Throws std::system_error.
    std::filesystem::path commit(const std::filesystem::path& target);
    // The same, except that nothing is ever replaced: the file takes `target` only if no file is
    // there at the moment it is put in place. When another writer (another program, another
    // thread) took the name meanwhile, it asks `nextFree` for another name and tries that one.
    // Returns the name the file got.
    std::filesystem::path commitNew(const std::filesystem::path& target,
                                    const std::function<std::filesystem::path()>& nextFree);

private:
    std::string selfLink() const;
    void ensureNamed();
    void close();
    void flush();
    bool placeNew(const std::filesystem::path& target);

    std::filesystem::path folder_;
    int fd_ = -1;
    std::filesystem::path name_; // empty while the file is unnamed, and once it is in place
};

// Writes every byte of each piece to `descriptor` in turn, through interruptions and short
// writes. Throws std::system_error.
void writeAll(int descriptor, std::span<const std::span<const std::uint8_t>> pieces);

// The folder a file at `target` is written in: its parent, or the working folder.
std::filesystem::path folderOf(const std::filesystem::path& target);

// Puts `bytes` at `target` in one step, as PendingFile::commit does.
void writeFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// The same with the file's bytes given in pieces, written one after the other.
void writeFileAtomically(const std::filesystem::path& target,
                         std::initializer_list<std::span<const std::uint8_t>> pieces);

// The same without replacing anything, as PendingFile::commitNew does.
std::filesystem::path
writeNewFileAtomically(const std::filesystem::path& target,
                       std::initializer_list<std::span<const std::uint8_t>> pieces,
                       const std::function<std::filesystem::path()>& nextFree);

} // namespace orvane
