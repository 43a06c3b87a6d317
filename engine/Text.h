#pragma once

#include <string>
#include <string_view>

namespace orvane::text {

// True for tab and the Unicode space separators (category Zs). Line breaks are deliberately
// not included: names and camera fields keep them, they only lose surrounding spaces.
bool isSpace(char32_t c);

// `s` without leading and trailing spaces as defined by isSpace, read as UTF-8.
// Invalid UTF-8 at the ends is treated as text, never as space.
std::string_view trimmedSpaces(std::string_view s);

// Every occurrence of `from` replaced by `to`, left to right; inserted text is not scanned again.
std::string replacingAll(std::string_view s, std::string_view from, std::string_view to);

// ASCII letters lowered; other bytes, including UTF-8 sequences, kept.
std::string asciiLowered(std::string_view s);

} // namespace orvane::text
