/*
 * Maps each copy choice to its stored word and back. Writing is a switch per enum; reading walks
 * the enum's array of all values and returns the first whose word equals the input exactly, so
 * "overwrite" gives overwrite while "Overwrite" or " overwrite" gives nothing.
 */
#include "engine/CopyChoices.h"

namespace orvane {

namespace {

template <typename Choice, std::size_t N>
std::optional<Choice> fromRaw(const std::array<Choice, N>& all, std::string_view raw) {
    for (Choice choice : all) {
        if (rawValue(choice) == raw) {
            return choice;
        }
    }
    return std::nullopt;
}

} // namespace

std::string_view rawValue(JpegCopies copies) {
    switch (copies) {
    case JpegCopies::keepOriginal:
        return "keepOriginal";
    case JpegCopies::reencode:
        return "reencode";
    }
    // Reached only for a value outside the enum.
    return {};
}

std::optional<JpegCopies> jpegCopiesFromRaw(std::string_view raw) {
    return fromRaw(allJpegCopies, raw);
}

std::string_view rawValue(ClashPolicy policy) {
    switch (policy) {
    case ClashPolicy::overwrite:
        return "overwrite";
    case ClashPolicy::keepBoth:
        return "keepBoth";
    }
    return {};
}

std::optional<ClashPolicy> clashPolicyFromRaw(std::string_view raw) {
    return fromRaw(allClashPolicies, raw);
}

} // namespace orvane
