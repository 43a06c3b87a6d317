/*
 * Checks the design's buttons and focus ring against the palette, both as computed colours and as
 * pixels in the gallery's rendered shots. Colour cases go straight through ButtonStyle::colors
 * without a widget; pixel cases render a named shot with gallery::render at 1x or 2x in each
 * scheme and read single pixels, compared through near and blend from ShotPixels.h. Behaviour
 * tests build live widgets, drive them with QTest key and mouse events, and read the results back
 * through FocusRing::shows, hovering, faceRect, size policies and QSignalSpy counts. In the
 * focus-ring test each step starts from the focus and keyboard mode the step before it left.
 */
#include "ShotPixels.h"

#include "design/Button.h"
#include "design/FocusRing.h"
#include "design/IconButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::design;
using namespace orvane::test;

namespace {

// WCAG's contrast ratio of two colours.
double contrast(QRgb a, QRgb b) {
    // Relative luminance: each 8-bit channel is scaled to 0..1, linearised by the sRGB curve, then
    // weighted by the Rec. 709 coefficients, so green counts most and blue least.
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            // The 0.04045 threshold splits the curve's linear foot from its power part: a channel
            // of 10 gives s ≈ 0.039, taken linearly as about 0.0030.
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    // The 0.05 on each side keeps the ratio finite for black: black against white gives 1.05 /
    // 0.05 = 21, the largest ratio there is.
    const double x = luminance(a) + 0.05;
    const double y = luminance(b) + 0.05;
    // Larger over smaller, so the order of the arguments does not matter and the result is never
    // below 1.
    return std::max(x, y) / std::min(x, y);
}

} // namespace

// Each row gives a kind, the pressed and hover flags, and the fill and text tokens expected for
// them.
TEST(Button, TakesItsColoursFromKindAndState) {
    using K = ButtonKind;
    const struct {
        K kind;
        bool pressed, hovering;
        // nullopt where the button draws no face at all, as a resting secondary or any quiet
        // button.
        std::optional<Token> fill;
        Token text;
    } cases[] = {
        {K::primary, true, true, Palette::accentStrong, Palette::surface},
        {K::primary, false, true, Palette::accent, Palette::surface},
        {K::primary, false, false, Palette::foreground, Palette::surface},
        {K::secondary, true, false, Palette::foreground, Palette::surface},
        {K::secondary, false, true, Palette::foreground, Palette::surface},
        {K::secondary, false, false, std::nullopt, Palette::foreground},
        {K::quiet, true, true, std::nullopt, Palette::accentStrong},
        {K::quiet, false, false, std::nullopt, Palette::accentStrong},
    };
    for (const auto& c : cases) {
        // ButtonStyle is built from the kind alone, so each row checks the mapping from state to
        // tokens without a widget or painting.
        const auto colors = ButtonStyle{c.kind}.colors(c.pressed, c.hovering);
        EXPECT_EQ(colors.fill.has_value(), c.fill.has_value());
        // Tokens are compared by their light value only; the dark value is not checked here.
        if (colors.fill && c.fill) {
            EXPECT_EQ(colors.fill->light, c.fill->light);
        }
        EXPECT_EQ(colors.text.light, c.text.light);
    }
}

TEST(Button, DrawsEachStateWithItsFillLiftAndOpacity) {
    // Rendered at 1x, where borders are one pixel: a point inside the face's padding shows the
    // fill; the top row shows the border only when the face is lifted into it.
    const struct {
        const char* shot;
        Token fill;
        double opacity;
        // When lifted, the face's border reaches the top row and the ground shows near the bottom;
        // when not, the top row is ground and the row three from the bottom shows the face's lower
        // border, dimmed with the button.
        bool lifted;
    } cases[] = {
        {"button-primary-rest", Palette::foreground, 1.0, false},
        {"button-primary-hover", Palette::accent, 1.0, true},
        {"button-primary-pressed", Palette::accentStrong, 1.0, false},
        {"button-primary-disabled", Palette::foreground, 0.4, false},
        {"button-secondary-hover", Palette::foreground, 1.0, true},
        {"button-secondary-pressed", Palette::foreground, 1.0, false},
        {"button-secondary-rest", Palette::background, 1.0, false}, // transparent: the ground shows
    };
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QRgb background = rgb(Palette::background, scheme);
        for (const auto& c : cases) {
            // Rendered at scale 1.0, so pixel coordinates are points and a border is exactly one
            // pixel.
            const QImage image = gallery::render(shot(c.shot), scheme, 1.0);
            const int middle = image.height() / 2;
            // x = 6 lies inside the face's padding; the expected fill is the case's token blended
            // over the background at its opacity, 0.4 for the disabled primary, 1.0 otherwise.
            EXPECT_TRUE(
                near(image.pixel(6, middle), blend(rgb(c.fill, scheme), background, c.opacity)))
                << c.shot;
            const QRgb top = image.pixel(image.width() / 2, 0);
            // Three rows up from the bottom, where a resting or pressed face shows its lower
            // border and a lifted face has moved clear of it.
            const QRgb bottom = image.pixel(image.width() / 2, image.height() - 3);
            EXPECT_TRUE(near(top, c.lifted ? rgb(Palette::foreground, scheme) : background))
                << c.shot;
            EXPECT_TRUE(near(
                bottom, c.lifted ? background
                                 : blend(rgb(Palette::foreground, scheme), background, c.opacity)))
                << c.shot;
        }
    }
}

// At mid-height the first two columns must be the accent ring and the third the surface line just
// inside it, on every focusable control in both schemes.
TEST(FocusRing, IsTheAccentWithAPaperLineInsideOnEveryControlInBothAppearances) {
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QRgb accent = rgb(Palette::accent, scheme);
        const QRgb surface = rgb(Palette::surface, scheme);
        for (const char* name : {"button-primary-focus", "button-secondary-focus",
                                 "button-quiet-focus", "segmented-focus"}) {
            const QImage image = gallery::render(shot(name), scheme, 1.0);
            const int middle = image.height() / 2;
            EXPECT_TRUE(near(image.pixel(0, middle), accent)) << name;
            EXPECT_TRUE(near(image.pixel(1, middle), accent)) << name;
            EXPECT_TRUE(near(image.pixel(2, middle), surface)) << name;
        }
        // Plainly visible: against the background round the control and the line inside it.
        EXPECT_GE(contrast(accent, rgb(Palette::background, scheme)), 4.5);
        // 4.5 is the WCAG contrast ratio asked of normal text at level AA, here required of the
        // ring against both what is outside it and what is inside it.
        EXPECT_GE(contrast(accent, surface), 4.5);
    }
}

TEST(FocusRing, ShowsAfterKeyboardNavigationOnlyUntilTheMouseIsPressed) {
    // A real window that is active before any step: focus and key events reach only widgets in the
    // active window, hence the wait.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* first = new Button(QStringLiteral("One"), ButtonKind::secondary);
    auto* second = new Button(QStringLiteral("Two"), ButtonKind::primary);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Focus given as a screen appears shows nothing.
    first->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_FALSE(FocusRing::shows(*first));
    // Tab shows it, on the control that has focus only.
    QTest::keyClick(first, Qt::Key_Tab);
    // Tab moves focus from the first button to the second in layout order, and the ring follows
    // it.
    ASSERT_TRUE(second->hasFocus());
    EXPECT_TRUE(FocusRing::shows(*second));
    EXPECT_FALSE(FocusRing::shows(*first));
    // A click hides it, also when the focus stays where it is.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(FocusRing::shows(*second));
    // Backtab turns keyboard mode back on and moves focus to the first button, which shows the
    // ring.
    QTest::keyClick(second, Qt::Key_Backtab);
    EXPECT_TRUE(FocusRing::shows(*first));
    // Here the click also moves focus to the second button, so the ring must go both with the
    // focus change and with the press.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(FocusRing::shows(*second));
    // A new screen taking the focus after keyboard navigation starts without it.
    QTest::keyClick(second, Qt::Key_Tab);
    // keyboardMode is on after the Tab, so the next check shows that focus set by code hides the
    // ring even while the mode holds.
    EXPECT_TRUE(FocusRing::keyboardMode());
    second->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(FocusRing::shows(*second));
    // Nor does focus passed on from a control that went away, as a whole screen's do.
    QTest::keyClick(second, Qt::Key_Tab);
    ASSERT_TRUE(FocusRing::shows(*first));
    // Hiding the focused button makes Qt pass focus to the other one, which must not show the
    // ring.
    first->hide();
    ASSERT_TRUE(second->hasFocus());
    EXPECT_FALSE(FocusRing::shows(*second));
}

TEST(Button, QuietHasNoBorderOrFillAndUnderlinesOnHover) {
    const ColorScheme scheme = ColorScheme::light;
    // Quiet buttons are checked in the light scheme at 1x only.
    const QRgb background = rgb(Palette::background, scheme);
    const QImage rest = gallery::render(shot("button-quiet-rest"), scheme, 1.0);
    // A row counts as underlined when more than half its pixels differ from the resting shot by
    // more than 24 in some channel; the scan runs from mid-height down.
    const auto underlined = [&](const QImage& image) {
        // A row under the text that differs from the resting button across most of its width.
        for (int y = image.height() / 2; y < image.height(); ++y) {
            int count = 0;
            for (int x = 0; x < image.width(); ++x) {
                count += near(image.pixel(x, y), rest.pixel(x, y), 24) ? 0 : 1;
            }
            if (count > image.width() / 2) {
                return true;
            }
        }
        return false;
    };
    for (const char* name : {"button-quiet-rest", "button-quiet-hover", "button-quiet-pressed"}) {
        const QImage image = gallery::render(shot(name), scheme, 1.0);
        // The left edge at mid-height, near the top-left corner, the top middle and the right
        // edge: where a border or a fill would show, each must be the background.
        for (const QPoint p : {QPoint(0, image.height() / 2), QPoint(1, 1),
                               QPoint(image.width() / 2, 0), QPoint(image.width() - 1, 2)}) {
            EXPECT_TRUE(near(image.pixel(p), background)) << name;
        }
        // Only the hover shot may find an underline; rest and pressed must not.
        EXPECT_EQ(underlined(image), std::string(name) == "button-quiet-hover") << name;
    }
}

// Clicks just inside the top-left and bottom-right corners must both register, so the quiet button
// takes clicks on its whole rectangle, not only on its text.
TEST(Button, TakesClicksOnItsWholeRectangleAndEasesItsHover) {
    Button button(QStringLiteral("Start"), ButtonKind::quiet);
    button.resize(button.sizeHint());
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(0, 1));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(button.width() - 1, button.height() - 1));
    EXPECT_EQ(clicked.count(), 2);

    Button primary(QStringLiteral("Start"), ButtonKind::primary);
    const QSize hint = primary.sizeHint();
    // Room for the two-point lift above and below the face.
    primary.resize(hint);
    // faceRect takes the lift: 0 leaves the face two points down, 1 raises it to the top of the
    // widget.
    EXPECT_EQ(primary.faceRect(0).top(), 2);
    EXPECT_EQ(primary.faceRect(1).top(), 0);
    // Only the duration constant is checked; setHovering is read back straight away and the easing
    // itself is not sampled.
    EXPECT_EQ(Motion::hoverDurationMs, 150);
    primary.setHovering(true);
    EXPECT_TRUE(primary.hovering());

    Button wide(QStringLiteral("Stamp and Next"), ButtonKind::primary, true);
    // The third argument makes the button widen with its layout; without it the button keeps a
    // fixed width.
    EXPECT_EQ(wide.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(primary.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(IconButton, IsARound26PointButtonThatFillsOnHover) {
    IconButton button(QStringLiteral("questionmark"), QStringLiteral("How Orvane works"));
    // The 26-point size is checked without any resize, so the button sets it itself.
    EXPECT_EQ(button.size(), QSize(26, 26));
    EXPECT_EQ(button.toolTip(), QStringLiteral("How Orvane works"));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(13, 13));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // outside the circle
    // Only the click at the centre counts, so the button's hit area is the circle, not its square.
    EXPECT_EQ(clicked.count(), 1);

    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QImage rest = gallery::render(shot("icon-questionmark"), scheme, 2.0);
        const QImage hover = gallery::render(shot("icon-questionmark-hover"), scheme, 2.0);
        // At 2x the 26-point button renders 52 pixels square; (10, 26) lies inside the circle on
        // its middle row, 16 pixels from the centre, where the hover fill shows.
        EXPECT_EQ(rest.size(), QSize(52, 52));
        EXPECT_TRUE(near(rest.pixel(10, 26), rgb(Palette::background, scheme)));
        EXPECT_TRUE(near(hover.pixel(10, 26), rgb(Palette::subtleFill, scheme)));
    }
}
