/*
 * Checks the stored form of a placement: the four mark colour words, JSON writing and reading, and
 * exact equality. Writing gives nothing for non-finite numbers. Reading accepts only an object
 * with all five keys, each of the right type, and a known colour word. It keeps values as written
 * and leaves bounds to clamping.
 */
#include "engine/Placement.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using orvane::MarkColor;
using orvane::Placement;

TEST(MarkColor, ListsTheFourModesInOrderWithTheirStoredWords) {
    // The order of allMarkColors is fixed: index i pairs with the i-th word, in both directions.
    ASSERT_EQ(orvane::allMarkColors.size(), 4u);
    const char* words[] = {"auto", "white", "black", "invert"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(orvane::rawValue(orvane::allMarkColors[i]), words[i]);
        EXPECT_EQ(orvane::markColorFromRaw(words[i]), orvane::allMarkColors[i]);
    }
    // Words must match exactly, so case changes, spacing and near-misses all give no colour.
    for (const char* other : {"Auto", "WHITE", "", "inverted", " black"}) {
        EXPECT_FALSE(orvane::markColorFromRaw(other)) << other;
    }
}

TEST(Placement, InitialPlacementWritesItsFieldsInShortestFormAndReadsBackEqual) {
    const Placement initial;
    const auto json = initial.toJson();
    ASSERT_TRUE(json);
    // This is the default placement. Numbers are written in their shortest form, so 22 has no
    // decimal point, and keys come in field order.
    EXPECT_EQ(*json,
              R"({"centerX":0.84,"centerY":0.92,"opacity":0.7,"sizePercent":22,"color":"auto"})");
    EXPECT_EQ(Placement::fromJson(*json), initial);
}

TEST(Placement, RoundTripsAwkwardNumbersExactly) {
    // These values only survive a round trip if every digit is kept: 0.1 + 0.2, a third, and the
    // smallest subnormal.
    const Placement p{0.1 + 0.2, 1.0 / 3.0, 5e-324, -0.0, MarkColor::invert};
    const auto back = Placement::fromJson(*p.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
}

TEST(Placement, EqualityComparesEveryFieldExactly) {
    const Placement a{0.5, 0.5, 0.7, 22, MarkColor::white};
    Placement b = a;
    EXPECT_EQ(a, b);
    b.color = MarkColor::black;
    EXPECT_NE(a, b);
    b = a;
    b.centerX = std::nextafter(0.5, 1.0);
    EXPECT_NE(a, b);
    Placement nan = a;
    // NaN is unequal to itself, so a placement holding it equals nothing, not even itself.
    nan.opacity = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nan, nan);
}

TEST(Placement, NonFiniteNumbersCannotBeWritten) {
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        // Any NaN or infinity makes toJson return an empty optional, since JSON has no form for
        // these values.
        EXPECT_FALSE((Placement{bad, 0.5, 0.7, 22, MarkColor::white}.toJson()));
        EXPECT_FALSE((Placement{0.5, 0.5, 0.7, bad, MarkColor::white}.toJson()));
    }
}

struct DecodeCase {
    const char* name;
    const char* json;
    bool decodes;

    // Makes failure output show the case name rather than the raw struct.
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class PlacementDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(PlacementDecode, AcceptsOnlyCompleteWellTypedObjects) {
    const auto decoded = Placement::fromJson(GetParam().json);
    EXPECT_EQ(decoded.has_value(), GetParam().decodes);
}

// Extra keys and any key order are accepted. The following are all refused: a wrong-case colour, a
// missing key, a number given as text, bool or null, a colour given as a number, 1e999 beyond
// double range, an array, truncated text and empty input.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementDecode,
    testing::Values(
        DecodeCase{"complete",
                   R"({"centerX":0.5,"centerY":0.5,"opacity":1,"sizePercent":10,"color":"black"})",
                   true},
        DecodeCase{
            "keysInAnyOrderAndExtraKey",
            R"({"color":"white","extra":[1,2],"sizePercent":10,"opacity":1,"centerY":0.5,"centerX":0.5})",
            true},
        DecodeCase{"colorInOtherCase",
                   R"({"centerX":0.5,"centerY":0.5,"opacity":1,"sizePercent":10,"color":"Black"})",
                   false},
        DecodeCase{"missingOpacity",
                   R"({"centerX":0.5,"centerY":0.5,"sizePercent":10,"color":"black"})", false},
        DecodeCase{
            "numberAsText",
            R"({"centerX":"0.5","centerY":0.5,"opacity":1,"sizePercent":10,"color":"black"})",
            false},
        DecodeCase{"boolAsNumber",
                   R"({"centerX":true,"centerY":0.5,"opacity":1,"sizePercent":10,"color":"black"})",
                   false},
        DecodeCase{"nullNumber",
                   R"({"centerX":null,"centerY":0.5,"opacity":1,"sizePercent":10,"color":"black"})",
                   false},
        DecodeCase{"colorAsNumber",
                   R"({"centerX":0.5,"centerY":0.5,"opacity":1,"sizePercent":10,"color":1})",
                   false},
        DecodeCase{
            "numberTooLarge",
            R"({"centerX":1e999,"centerY":0.5,"opacity":1,"sizePercent":10,"color":"black"})",
            false},
        DecodeCase{"notAnObject", R"([0.5,0.5,1,10,"black"])", false},
        DecodeCase{"truncated", R"({"centerX":0.5,"centerY":0.5,"opacity":1,)", false},
        DecodeCase{"empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Placement, DecodingDoesNotBoundValues) {
    // -3, 7.5, 4 and 500 all lie outside what clamping allows, yet they come back unchanged.
    const auto p = Placement::fromJson(
        R"({"centerX":-3,"centerY":7.5,"opacity":4,"sizePercent":500,"color":"invert"})");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (Placement{-3, 7.5, 4, 500, MarkColor::invert}));
}
