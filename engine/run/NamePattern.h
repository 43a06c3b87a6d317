#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::run {

// What a pattern's tokens stand for, for one photo of a run.
struct NameFields {
    std::string stem;                // {name}: the source file name without its extension
    std::int64_t index = 0;          // zero-based position in the run; {n} is index + 1
    std::int64_t count = 0;          // photos in the run; sets the zero padding of {n}
    std::optional<std::string> date; // {date}: year-month-day, or "undated" when absent
    std::string folder;              // {folder}: the input folder's name
};

// The output name without extension. Tokens are replaced in the order {name}, {n}, {date},
// {folder}, so a token inside an earlier replacement is filled in too; "/" and ":" become "-".
// A blank pattern means "{name}", and a blank result gives the stem.
std::string renderName(std::string_view pattern, const NameFields& fields);

} // namespace orvane::run
