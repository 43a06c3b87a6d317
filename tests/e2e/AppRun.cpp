/*
 * Helpers for the end-to-end run that inspect the disk. One gives a file's identity as inode plus
 * modification time in nanoseconds, so a rewritten copy reads as different. The others list one
 * folder's names, and every entry under a root except the given folders.
 */
#include "AppRun.h"

#include <algorithm>
#include <sys/stat.h>

namespace orvane::test::e2e {

std::optional<std::pair<ino_t, std::int64_t>> identity(const fs::path& file) {
    struct stat status {};
    // A file that is missing or cannot be stat'ed has no identity.
    if (::stat(file.c_str(), &status) != 0) {
        return std::nullopt;
    }
    // Seconds scaled to nanoseconds plus the nanosecond part: 2 s and 5 ns give 2'000'000'005.
    return std::pair{status.st_ino,
                     std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    // The error_code overload leaves a missing folder as an empty set instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::vector<std::string> entriesUnder(const fs::path& root, const std::set<std::string>& made) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        if (!made.contains(relative)) {
            // Folders get a trailing "/", while `made` is matched against the bare relative path.
            found.push_back(relative + (entry.is_directory() ? "/" : ""));
        }
    }
    // Sorted so failure messages list entries in a stable order.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace orvane::test::e2e
