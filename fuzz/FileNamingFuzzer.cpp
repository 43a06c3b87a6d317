// The output naming pattern with outside text in every field: the pattern is typed by the
// user, the name and folder come from the file system and the date from the photo's EXIF.
#include "engine/photo/PhotoReader.h"
#include "engine/run/NamePattern.h"
#include "fuzz/FuzzInput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using orvane::fuzz::require;

namespace {

// The input as pattern, name, date and folder, separated by NUL bytes (missing parts are
// empty; a missing date is an undated photo).
std::vector<std::string_view> parts(std::string_view input) {
    std::vector<std::string_view> out;
    while (out.size() < 3) {
        const std::size_t end = input.find('\0');
        if (end == std::string_view::npos) {
            break;
        }
        out.push_back(input.substr(0, end));
        input.remove_prefix(end + 1);
    }
    out.push_back(input);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first eight bytes set the run's length and the photo's place in it; a run is never
    // longer than four billion photos.
    if (size < 8) {
        return 0;
    }
    std::uint32_t count = 0;
    std::uint32_t index = 0;
    std::memcpy(&count, data, 4);
    std::memcpy(&index, data + 4, 4);
    data += 8;
    size -= 8;
    const auto fields = parts({reinterpret_cast<const char*>(data), size});
    const std::string_view pattern = fields[0];
    // Names and folders as the file system has them: at most 255 bytes, never a slash in the
    // name. The date as a run gets it, from the capture date-time in the photo's EXIF.
    constexpr std::size_t longestFileName = 255;
    orvane::run::NameFields names;
    if (fields.size() > 1) {
        names.stem = std::string(fields[1].substr(0, longestFileName));
    }
    std::replace(names.stem.begin(), names.stem.end(), '/', '_');
    names.count = count;
    names.index = count == 0 ? 0 : index % count;
    if (fields.size() > 2) {
        names.date = orvane::photo::takenDay(fields[2]);
    }
    if (fields.size() > 3) {
        names.folder = std::string(fields[3].substr(0, longestFileName));
    }

    const std::string name = orvane::run::renderName(pattern, names);
    require(name.find('/') == std::string::npos, "a rendered name has no slash");
    require(names.stem.find(':') != std::string::npos || name.find(':') == std::string::npos,
            "a rendered name has no colon unless the photo's own name has one");
    return 0;
}
