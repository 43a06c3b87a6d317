/*
 * Checks two text helpers. Trimming cuts tabs and Unicode space separators from both ends but
 * keeps line breaks, carriage returns, zero-width spaces and invalid UTF-8 bytes. Replacing scans
 * only the original text, so inserted copies are never matched again, and an empty pattern changes
 * nothing.
 */
#include "engine/Text.h"

#include <gtest/gtest.h>

namespace text = orvane::text;

TEST(Text, TrimsTabAndUnicodeSpaceSeparatorsButNotLineBreaks) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"  a b  ", "a b"},
        {"\t\u00a0\u2003a\u202f\u3000", "a"},
        {"\na\n", "\na\n"},
        {" \r", "\r"},
        {"", ""},
        {"\u2009", ""},
        {"\u200b a", "\u200b a"},     // zero-width space is not a separator
        {"\xe2\x80 a", "\xe2\x80 a"}, // a broken sequence at the start is text
        {"a \xff", "a \xff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::trimmedSpaces(c.in), c.out) << c.in;
    }
}

TEST(Text, ReplacesWithoutRescanningInsertedText) {
    EXPECT_EQ(text::replacingAll("{a}{a}x", "{a}", "{a}{a}"), "{a}{a}{a}{a}x");
    EXPECT_EQ(text::replacingAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(text::replacingAll("abc", "", "x"), "abc");
}
