/*
 * Fills an output-name pattern for one photo. paddedNumber builds the text of {n}, and renderName
 * substitutes each token in turn, turns path characters into hyphens and falls back to the stem
 * when nothing is left.
 */
#include "engine/run/NamePattern.h"

#include "engine/Text.h"

#include <algorithm>
#include <string>

namespace orvane::run {

namespace {

std::string paddedNumber(std::int64_t index, std::int64_t count) {
    // The run size sets the digits, at least one: a count of 250 gives 3, so index 6 becomes
    // "007".
    const int digits = static_cast<int>(std::to_string(std::max<std::int64_t>(count, 1)).size());
    // Never fewer than two: in a run of 5, index 0 gives "01".
    const int width = std::max(digits, 2);
    const std::int64_t number = index + 1;
    // Zero padding as printf's %0*d does it: the sign counts towards the width.
    std::string sign = number < 0 ? "-" : "";
    std::string magnitude = std::to_string(number);
    if (number < 0) {
        magnitude.erase(0, 1);
    }
    // Width 3 and number -5 leave room for two digits, giving "-05".
    const std::size_t wanted = static_cast<std::size_t>(width) - sign.size();
    if (magnitude.size() < wanted) {
        magnitude.insert(0, wanted - magnitude.size(), '0');
    }
    return sign + magnitude;
}

} // namespace

std::string renderName(std::string_view pattern, const NameFields& fields) {
    // A pattern of only spaces counts as blank; any other keeps its spaces until the final trim.
    std::string name(text::trimmedSpaces(pattern).empty() ? std::string_view("{name}") : pattern);
    name = text::replacingAll(name, "{name}", fields.stem);
    name = text::replacingAll(name, "{n}", paddedNumber(fields.index, fields.count));
    name = text::replacingAll(name, "{date}", fields.date.value_or("undated"));
    name = text::replacingAll(name, "{folder}", fields.folder);
    // Done after the tokens, so a "/" or ":" brought in by the stem, date or folder is replaced
    // too, and the name stays one file in the output folder.
    name = text::replacingAll(name, "/", "-");
    name = text::replacingAll(name, ":", "-");
    const std::string_view trimmed = text::trimmedSpaces(name);
    // For example, "{folder}" with an empty folder name falls back to the stem.
    return trimmed.empty() ? fields.stem : std::string(trimmed);
}

} // namespace orvane::run
