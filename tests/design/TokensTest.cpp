/*
 * Checks the design tokens and the widgets built on them. Each palette token resolves to fixed
 * opaque colours per scheme, and an unknown scheme falls back to the light ones. Palette::color
 * and the application's QPalette follow the scheme set on the shared Theme::instance(). The line
 * width depends on the screen's pixel ratio. The fonts share one family at set pixel sizes and
 * weights, digits are equally wide, and Label shows capitals, tracked out, at a fixed size.
 */
#include "design/Font.h"
#include "design/Label.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Theme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::design;

// Each row pairs a token with its light and dark values as 0xRRGGBB, so a failure message names
// the token by its `name`.
TEST(Tokens, ResolveToTheirLightAndDarkValues) {
    const struct {
        const char* name;
        Token token;
        QRgb light, dark;
    } cases[] = {
        {"background", Palette::background, 0xF4F1E9, 0x1B1A17},
        {"surface", Palette::surface, 0xFBF9F4, 0x23221E},
        {"subtleFill", Palette::subtleFill, 0xE7E3D6, 0x2D2B26},
        {"rule", Palette::rule, 0xD8D2C2, 0x3D3A33},
        {"foreground", Palette::foreground, 0x1B1A17, 0xECE7DB},
        {"secondaryForeground", Palette::secondaryForeground, 0x5F5B51, 0xA9A294},
        {"hintForeground", Palette::hintForeground, 0x7A756A, 0x827C6E},
        {"accent", Palette::accent, 0x784A9D, 0xA98BCB},
        {"accentStrong", Palette::accentStrong, 0x5C3879, 0xC3A9DC},
        {"progressFill", Palette::progressFill, 0xD9A93C, 0xD9A93C},
        {"error", Palette::error, 0x9E3B3B, 0xD47070},
    };
    for (const auto& c : cases) {
        const QColor light = c.token.resolved(ColorScheme::light);
        const QColor dark = c.token.resolved(ColorScheme::dark);
        // The literals carry no alpha byte, so the expectation is rebuilt with alpha 255;
        // comparing the QRgb literal directly would demand a fully transparent colour.
        EXPECT_EQ(light.rgba(), qRgba(qRed(c.light), qGreen(c.light), qBlue(c.light), 255))
            << c.name;
        EXPECT_EQ(dark.rgba(), qRgba(qRed(c.dark), qGreen(c.dark), qBlue(c.dark), 255)) << c.name;
        // An appearance that is neither light nor dark takes the light values.
        EXPECT_EQ(c.token.resolved(ColorScheme::unknown), light) << c.name;
    }
}

TEST(Tokens, FollowTheThemeWhenResolvedAtPaintTime) {
    Theme& theme = Theme::instance();
    // The scheme lives in the process-wide Theme singleton, so this test changes state other tests
    // share; it ends on light.
    theme.setScheme(ColorScheme::dark);
    EXPECT_EQ(Palette::color(Palette::background), QColor(0x1B, 0x1A, 0x17));
    // Setting the scheme also reaches the application palette: Window takes the background token's
    // dark value here.
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(0x1B, 0x1A, 0x17));
    theme.setScheme(ColorScheme::light);
    EXPECT_EQ(Palette::color(Palette::background), QColor(0xF4, 0xF1, 0xE9));
    // Highlight carries the accent token's light value, 0x784A9D.
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Highlight), QColor(0x78, 0x4A, 0x9D));
}

TEST(Tokens, LineWidthIsOneAndAHalfWithoutAScreenOrAtTwiceTheDensity) {
    const struct {
        std::optional<qreal> ratio;
        qreal width;
    } cases[] = {
        {std::nullopt, 1.5}, {1.0, 1.0}, {1.25, 1.0}, {1.99, 1.0}, {2.0, 1.5}, {3.0, 1.5},
    };
    for (const auto& c : cases) {
        // An absent ratio prints as -1 in the failure message.
        EXPECT_EQ(Metrics::lineWidthForRatio(c.ratio), c.width) << c.ratio.value_or(-1);
    }
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    // Checks that lineWidth() applies the same rule to the primary screen's own ratio.
    EXPECT_EQ(Metrics::lineWidth(), ratio >= 2 ? 1.5 : 1.0);
}

TEST(Fonts, AreTheLooksFamilyAtTheirSizesInDeviceIndependentPixels) {
    const struct {
        const char* name;
        // The table holds references, so each row points at the font its accessor returns.
        const QFont& font;
        qreal pixels;
        int weight;
    } cases[] = {
        {"label", Font::label(), 11, QFont::DemiBold},
        {"meta", Font::meta(), 12.5, QFont::Normal},
        {"body", Font::body(), 13.5, QFont::Normal},
        {"ui", Font::ui(), 13.5, QFont::Medium},
        {"title", Font::title(), 22, QFont::Bold},
        {"display", Font::display(), 96, QFont::Bold},
    };
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    for (const auto& c : cases) {
        // Point size times the logical DPI over 72 gives device-independent pixels. At 96 DPI,
        // label's 11 px is 8.25 pt, and 8.25 × 96 / 72 = 11.
        EXPECT_NEAR(c.font.pointSizeF() * dpi / 72.0, c.pixels, 0.01) << c.name;
        EXPECT_EQ(c.font.weight(), c.weight) << c.name;
        EXPECT_EQ(c.font.family(), Font::family()) << c.name;
        // Only when the preferred face is installed can the drawn family be held to it; otherwise
        // the family is the desktop's font.
        if (Font::hasPreferredFamily()) {
            // The face drawn is the one asked for, not a substitute.
            EXPECT_EQ(QFontInfo(c.font).family(), Font::family()) << c.name;
        }
    }
}

TEST(Fonts, TakeThePreferredFaceWhenInstalledAndTheDesktopsOtherwise) {
    // Whether the system has the face decides both which family is expected and what
    // hasPreferredFamily() must report.
    const bool installed = QFontDatabase::hasFamily(QString::fromLatin1(Font::preferredFamily));
    EXPECT_EQ(Font::hasPreferredFamily(), installed);
    EXPECT_EQ(Font::family(), installed
                                  ? QString::fromLatin1(Font::preferredFamily)
                                  : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

TEST(Fonts, TabularTextGivesEveryDigitTheSameWidth) {
    const QFont& font = Font::display();
    const qreal ones = TabularText::width(font, QStringLiteral("111"));
    // "111" and "808" must match exactly, so narrow and wide digits take the same advance.
    EXPECT_DOUBLE_EQ(ones, TabularText::width(font, QStringLiteral("808")));
    // Two digits measure half of four, so width grows in equal steps per digit.
    EXPECT_DOUBLE_EQ(TabularText::width(font, QStringLiteral("12")) * 2,
                     TabularText::width(font, QStringLiteral("4096")));
}

TEST(Label, ShowsItsTextInCapitalsTrackedOut) {
    Label label(QStringLiteral("Keys"));
    EXPECT_EQ(label.shownText(), QStringLiteral("KEYS"));
    EXPECT_EQ(Label::font().letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_NEAR(Label::font().letterSpacing(), 1.1, 1.0 / 64); // stored in 1/64ths
    // Only the light value of the label's colour token is compared.
    EXPECT_EQ(label.color().light, Palette::secondaryForeground.light);
    // It takes its ideal size and is never squeezed.
    EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // Equal hints mean layouts cannot shrink the label below its ideal size.
    EXPECT_EQ(label.minimumSizeHint(), label.sizeHint());
}
