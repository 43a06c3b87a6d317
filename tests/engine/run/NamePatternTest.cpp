/*
 * Table-driven check of renderName, which fills {name}, {n}, {date} and {folder} from NameFields.
 * Each row pairs a pattern and fields with the exact expected text. The rows cover blank patterns
 * falling back to the stem, numbering width, a missing date, slashes in the folder, and tokens
 * appearing inside field values. They also cover trimming of the result and Unicode text.
 */
#include "engine/run/NamePattern.h"

#include <gtest/gtest.h>

using orvane::run::NameFields;
using orvane::run::renderName;

namespace {

struct RenderCase {
    const char* pattern;
    NameFields fields;
    const char* expected;
};

// Defaults give the first of 8 photos, dated, in folder "Trip".
NameFields photo(std::string stem, std::int64_t index = 0, std::int64_t count = 8,
                 std::optional<std::string> date = "2024-05-17", std::string folder = "Trip") {
    return {std::move(stem), index, count, std::move(date), std::move(folder)};
}

} // namespace

TEST(NamePattern, RendersPatterns) {
    const RenderCase cases[] = {
        {"", photo("IMG_0042"), "IMG_0042"},
        {"   ", photo("IMG_0042"), "IMG_0042"},
        {"\t\u3000\u00a0", photo("IMG_0042"), "IMG_0042"},
        {"{name}", photo("IMG_0042"), "IMG_0042"},
        {"{name}-{n}", photo("IMG_0042", 0, 8), "IMG_0042-01"},
        {"{name}-{n}", photo("IMG_0042", 4, 120), "IMG_0042-005"},
        {"{n}", photo("x", 0, 0), "01"},
        {"{n}", photo("x", 99, 100), "100"},
        {"{n}", photo("x", 1233, 100), "1234"}, // longer numbers are not cut
        {"{date} {folder}", photo("x", 0, 8, std::nullopt, "Trip"), "undated Trip"},
        {"{date}", photo("x", 0, 8, "2024:05:17"), "2024-05-17"},
        {"{folder}_{name}", photo("x", 0, 8, {}, "AC/DC"), "AC-DC_x"},
        {"{name}", photo("a{n}"), "a01"}, // a token inside the stem is filled in too
        {"{date}", photo("x", 0, 8, "{folder}"), "Trip"},
        {"{folder}", photo("x", 0, 8, {}, "{name}"), "{name}"}, // later tokens only
        {"  {name}  ", photo("x"), "x"},   // surrounding space trimmed from the result
        {"a\n{name}", photo("x"), "a\nx"}, // line breaks are not white space here
        {"{Name} {x} {n", photo("x"), "{Name} {x} {n"},
        {"{folder}", photo("IMG", 0, 8, {}, "   "), "IMG"}, // blank result gives the stem
        {"{name}", photo(" spaced "), "spaced"},
        {"{date}", photo(" spaced ", 0, 8, std::string(" ")), " spaced "},
        {"Café {name}", photo("été"), "Café été"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(renderName(c.pattern, c.fields), c.expected) << "pattern: " << c.pattern;
    }
}
