#pragma once

#include <optional>
#include <string_view>

// The date a PNG's Creation Time text gives, read without guessing. Engine-internal.
namespace orvane::png {

// A calendar date and time of day, with its offset from UTC when the text gave one.
struct Date {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::optional<int> offset; // minutes east of UTC
};

// The date and time in `text`, as a PNG's Creation Time may give it: as RFC 1123 has it
// ("Sat, 01 Jun 2024 10:20:30 +0200"), in ISO 8601 ("2024-06-01T10:20:30+02:00") or as EXIF
// writes it ("2024:06:01 10:20:30"). Surrounding spaces are ignored; nothing when the text is
// anything else or names no real date.
std::optional<Date> parseDate(std::string_view text);

} // namespace orvane::png
