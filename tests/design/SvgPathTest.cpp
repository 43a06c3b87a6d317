/*
 * Tests SvgPath::parse, which turns SVG path data into a QPainterPath, and the Logo's layers built
 * from such paths. Paths are flattened into lists of Element, a type and a point each, so a whole
 * path compares with one EXPECT_EQ. The parse cases cover the absolute M, L, Q and Z commands,
 * separators and number forms, and where reading stops on data it cannot use.
 */
#include "design/SvgPath.h"
#include "design/Logo.h"
#include "design/Palette.h"

#include <QPainterPath>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using namespace orvane;
using namespace orvane::design;

namespace {

struct Element {
    QPainterPath::ElementType type;
    double x, y;
    // Points compare within 1e-9, so values such as 10.0 / 3 match however they were computed.
    bool operator==(const Element& o) const {
        return type == o.type && std::abs(x - o.x) < 1e-9 && std::abs(y - o.y) < 1e-9;
    }
};

// gtest finds PrintTo by argument lookup and uses it to print elements in failure messages.
void PrintTo(const Element& e, std::ostream* out) {
    *out << "{" << e.type << ", " << e.x << ", " << e.y << "}";
}

// Copies each element's type and point in order; a cubic appears as one curve element holding its
// first control point, followed by two data elements.
std::vector<Element> elements(const QPainterPath& path) {
    std::vector<Element> list;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        list.push_back({e.type, e.x, e.y});
    }
    return list;
}

constexpr auto Move = QPainterPath::MoveToElement;
constexpr auto Line = QPainterPath::LineToElement;
constexpr auto Curve = QPainterPath::CurveToElement;
constexpr auto Data = QPainterPath::CurveToDataElement;

} // namespace

TEST(SvgPath, ReadsMoveLineQuadraticAndCloseAndStopsAtWhatItCannotUse) {
    const std::vector<Element> triangle{{Move, 0, 0}, {Line, 10, 0}, {Line, 10, 10}, {Line, 0, 0}};
    // A quadratic from (0,0) to (10,0) around (5,10), as Qt's cubic with lifted controls.
    const std::vector<Element> quadratic{
        {Move, 0, 0}, {Curve, 10.0 / 3, 20.0 / 3}, {Data, 20.0 / 3, 20.0 / 3}, {Data, 10, 0}};
    const struct {
        const char16_t* data;
        std::vector<Element> expected;
    } cases[] = {
        {u"M0 0 L10 0 L10 10 Z", triangle},
        {u"M0,0 10,0 10,10 Z", triangle},     // pairs after a move are lines
        {u"M0 0\nL10,0\tL 10 10z", triangle}, // any separators, lower-case close
        {u"M0 0 Q5 10 10 0", quadratic},
        {u"M0 0 L10 0 C1 2 3 4 5 6 L20 20", {{Move, 0, 0}, {Line, 10, 0}}},
        {u"M0 0 L10", {{Move, 0, 0}}},   // the segment missing a number is dropped
        {u"M0 0 l10 0", {{Move, 0, 0}}}, // relative commands are not read
        {u"M0 0 L10 0 # L20 20", {{Move, 0, 0}, {Line, 10, 0}}},
        {u"M-1.5e1 +.5 L1E1 -0.25", {{Move, -15, 0.5}, {Line, 10, -0.25}}},
        {u"M0 0 L10 0 Z 5 5", {{Move, 0, 0}, {Line, 10, 0}, {Line, 0, 0}}}, // nothing takes them
        {u"", {}},
        {u"  \n ", {}},
        {u"M5", {}},
    };
    // Parsing stops at the first command it cannot use and keeps what came before: C, a relative l
    // and # each end the path, and M5 gives nothing. Z adds a line back to the subpath's start,
    // (0, 0) in the triangle, and numbers after it are ignored.
    for (const auto& c : cases) {
        const QString data = QString::fromUtf16(c.data);
        EXPECT_EQ(elements(SvgPath::parse(data)), c.expected) << data.toStdString();
    }
}

TEST(Logo, ScalesTheCardCornerToTheLogoSize) {
    // The card layer scaled from the 1024-unit design square to 26 points: 905 × 26 / 1024 ≈ 22.98
    // and 875 × 26 / 1024 ≈ 22.22.
    const QPainterPath card = Logo::scaled(Logo::layers()[0], 26);
    ASSERT_EQ(card.elementCount(), 7);
    const auto corner = card.elementAt(2); // design point (905, 875)
    EXPECT_NEAR(corner.x, 22.98, 0.005);
    EXPECT_NEAR(corner.y, 22.22, 0.005);
}

TEST(Logo, DrawsCardPictureAndSignatureInPaletteColours) {
    const auto& layers = Logo::layers();
    EXPECT_EQ(layers[0].fill.light, Palette::foreground.light);
    EXPECT_EQ(layers[1].fill.light, Palette::accent.light);
    EXPECT_EQ(layers[2].fill.light, Palette::background.light);
    // The signature's odd-even fill leaves its counter open inside the outline.
    EXPECT_EQ(layers[0].path.fillRule(), Qt::WindingFill);
    EXPECT_EQ(layers[2].path.fillRule(), Qt::OddEvenFill);

    // The signature: an outline and one counter, within its stated extent on the card's margin.
    const QPainterPath signature = layers[2].path;
    // Two subpaths: the outline and its one counter.
    EXPECT_EQ(signature.toSubpathPolygons().size(), 2u);
    const QRectF bounds = signature.controlPointRect();
    EXPECT_GE(bounds.left(), 578);
    EXPECT_LE(bounds.right(), 872);
    EXPECT_GE(bounds.top(), 688);
    EXPECT_LE(bounds.bottom(), 847);
    // The signature's bounds lie inside the card and clear of the picture layer.
    EXPECT_TRUE(layers[0].path.contains(bounds));
    EXPECT_FALSE(layers[1].path.intersects(bounds));
}
