#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace orvane {

// Why a stamped copy could not be made. what() is the sentence shown to the user; it names the
// file by its last path component. Failing to create the output folder is not an ExportError:
// the file system's own error reaches the caller unchanged.
class ExportError : public std::exception {
public:
    enum class Kind {
        cannotRead, // the source photo could not be opened or decoded
        cannotDraw, // the upright canvas or the mark could not be composed
        cannotWrite // the copy could not be encoded or saved
    };

    ExportError(Kind kind, std::filesystem::path path);

    static ExportError cannotRead(std::filesystem::path source) {
        return {Kind::cannotRead, std::move(source)};
    }
    static ExportError cannotDraw(std::filesystem::path source) {
        return {Kind::cannotDraw, std::move(source)};
    }
    static ExportError cannotWrite(std::filesystem::path output) {
        return {Kind::cannotWrite, std::move(output)};
    }
    // cannotRead of a photo whose decoder (in the photo codecs module) is not installed.
    static ExportError missingDecoders(std::filesystem::path source);

    Kind kind() const { return kind_; }
    // The source photo for cannotRead and cannotDraw, the output file for cannotWrite.
    const std::filesystem::path& path() const { return path_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Kind kind_;
    std::filesystem::path path_;
    std::string description_;
};

} // namespace orvane
