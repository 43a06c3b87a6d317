#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace orvane {

// The mark file was read, but its bytes are not an SVG image of positive size. what() is the
// sentence shown to the user, naming the file with its extension.
class MarkError : public std::runtime_error {
public:
    explicit MarkError(const std::filesystem::path& file)
        : std::runtime_error("Could not read " + displayName(file) + " as an SVG.")
        , path_(file) {}

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    static std::string displayName(const std::filesystem::path& file) {
        const std::u8string name = file.filename().u8string();
        return {name.begin(), name.end()};
    }

    std::filesystem::path path_;
};

} // namespace orvane
