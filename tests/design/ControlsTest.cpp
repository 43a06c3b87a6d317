#include "design/Brand.h"
#include "design/Button.h"
#include "design/FocusRing.h"
#include "design/Font.h"
#include "design/Hairline.h"
#include "design/IconButton.h"
#include "design/Icons.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Panel.h"
#include "design/ReadoutChip.h"
#include "design/Segmented.h"
#include "design/Slider.h"
#include "design/SliderRow.h"
#include "design/Theme.h"
#include "support/TempDir.h"
#include "tools/gallery/Gallery.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QToolTip>

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::design;

namespace {

QRgb rgb(Token token, ColorScheme scheme) {
    return token.resolved(scheme).rgb();
}

// Whether two colours differ by at most `tolerance` in every channel.
::testing::AssertionResult near(QRgb actual, QRgb expected, int tolerance = 2) {
    const bool ok = std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
                    std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
                    std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
    if (ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << QColor(actual).name().toStdString() << " is not "
                                         << QColor(expected).name().toStdString();
}

QRgb blend(QRgb over, QRgb under, double alpha) {
    const auto mix = [alpha](int a, int b) {
        return static_cast<int>(a * alpha + b * (1 - alpha) + 0.5);
    };
    return qRgb(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)),
                mix(qBlue(over), qBlue(under)));
}

const gallery::Shot& shot(const QString& name) {
    static const std::vector<gallery::Shot> shots = gallery::designShots();
    for (const auto& s : shots) {
        if (s.name == name) {
            return s;
        }
    }
    throw std::runtime_error("no shot " + name.toStdString());
}

} // namespace

TEST(Button, TakesItsColoursFromKindAndState) {
    using K = ButtonKind;
    const struct {
        K kind;
        bool pressed, hovering;
        std::optional<Token> fill;
        Token text;
    } cases[] = {
        {K::primary, true, true, Palette::accentDeep, Palette::paperRaised},
        {K::primary, false, true, Palette::accent, Palette::paperRaised},
        {K::primary, false, false, Palette::ink, Palette::paperRaised},
        {K::secondary, true, false, Palette::ink, Palette::paperRaised},
        {K::secondary, false, true, Palette::ink, Palette::paperRaised},
        {K::secondary, false, false, std::nullopt, Palette::ink},
        {K::quiet, true, true, std::nullopt, Palette::accentDeep},
        {K::quiet, false, false, std::nullopt, Palette::accentDeep},
    };
    for (const auto& c : cases) {
        const auto colors = ButtonStyle{c.kind}.colors(c.pressed, c.hovering);
        EXPECT_EQ(colors.fill.has_value(), c.fill.has_value());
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
        bool lifted;
    } cases[] = {
        {"button-primary-rest", Palette::ink, 1.0, false},
        {"button-primary-hover", Palette::accent, 1.0, true},
        {"button-primary-pressed", Palette::accentDeep, 1.0, false},
        {"button-primary-disabled", Palette::ink, 0.4, false},
        {"button-secondary-hover", Palette::ink, 1.0, true},
        {"button-secondary-pressed", Palette::ink, 1.0, false},
        {"button-secondary-rest", Palette::paper, 1.0, false}, // transparent: the ground shows
    };
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QRgb paper = rgb(Palette::paper, scheme);
        for (const auto& c : cases) {
            const QImage image = gallery::render(shot(c.shot), scheme, 1.0);
            const int middle = image.height() / 2;
            EXPECT_TRUE(near(image.pixel(6, middle), blend(rgb(c.fill, scheme), paper, c.opacity)))
                << c.shot;
            const QRgb top = image.pixel(image.width() / 2, 0);
            const QRgb bottom = image.pixel(image.width() / 2, image.height() - 3);
            EXPECT_TRUE(near(top, c.lifted ? rgb(Palette::ink, scheme) : paper)) << c.shot;
            EXPECT_TRUE(
                near(bottom, c.lifted ? paper : blend(rgb(Palette::ink, scheme), paper, c.opacity)))
                << c.shot;
        }
    }
}

// WCAG's contrast ratio of two colours.
double contrast(QRgb a, QRgb b) {
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double x = luminance(a) + 0.05;
    const double y = luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
}

TEST(FocusRing, IsTheAccentWithAPaperLineInsideOnEveryControlInBothAppearances) {
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QRgb accent = rgb(Palette::accent, scheme);
        const QRgb raised = rgb(Palette::paperRaised, scheme);
        for (const char* name : {"button-primary-focus", "button-secondary-focus",
                                 "button-quiet-focus", "segmented-focus"}) {
            const QImage image = gallery::render(shot(name), scheme, 1.0);
            const int middle = image.height() / 2;
            EXPECT_TRUE(near(image.pixel(0, middle), accent)) << name;
            EXPECT_TRUE(near(image.pixel(1, middle), accent)) << name;
            EXPECT_TRUE(near(image.pixel(2, middle), raised)) << name;
        }
        // Plainly visible: against the paper round the control and the line inside it.
        EXPECT_GE(contrast(accent, rgb(Palette::paper, scheme)), 4.5);
        EXPECT_GE(contrast(accent, raised), 4.5);
    }
}

TEST(FocusRing, ShowsAfterKeyboardNavigationOnlyUntilTheMouseIsPressed) {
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
    ASSERT_TRUE(second->hasFocus());
    EXPECT_TRUE(FocusRing::shows(*second));
    EXPECT_FALSE(FocusRing::shows(*first));
    // A click hides it, also when the focus stays where it is.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(FocusRing::shows(*second));
    QTest::keyClick(second, Qt::Key_Backtab);
    EXPECT_TRUE(FocusRing::shows(*first));
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(FocusRing::shows(*second));
    // A new screen taking the focus after keyboard navigation starts without it.
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_TRUE(FocusRing::keyboardMode());
    second->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(FocusRing::shows(*second));
    // Nor does focus passed on from a control that went away, as a whole screen's do.
    QTest::keyClick(second, Qt::Key_Tab);
    ASSERT_TRUE(FocusRing::shows(*first));
    first->hide();
    ASSERT_TRUE(second->hasFocus());
    EXPECT_FALSE(FocusRing::shows(*second));
}

TEST(ToolTips, WrapLongTextAtAReadableWidthAndKeepItPlain) {
    const QString text = QStringLiteral(
        "G cycles. Grid snaps the mark's center or nearest edge to the lines. Center pulls the "
        "mark onto the photo's midlines when it comes close, for a bottom-center mark.");
    QWidget widget;
    widget.setToolTip(text);
    widget.resize(40, 20);
    widget.show();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&widget, &help);
    QWidget* tip = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("qtooltip_label") && top->isVisible()) {
            tip = top;
        }
    }
    ASSERT_NE(tip, nullptr);
    const QFontMetrics metrics(Font::meta());
    EXPECT_LT(tip->width(), metrics.horizontalAdvance(text) / 2);
    EXPECT_LE(tip->width(), 80 * metrics.averageCharWidth() + 40);
    EXPECT_GE(tip->height(), 2 * metrics.lineSpacing());
    EXPECT_EQ(widget.toolTip(), text); // what assistive tools read stays plain
    QToolTip::hideText();
}

TEST(Button, QuietHasNoBorderOrFillAndUnderlinesOnHover) {
    const ColorScheme scheme = ColorScheme::light;
    const QRgb paper = rgb(Palette::paper, scheme);
    const QImage rest = gallery::render(shot("button-quiet-rest"), scheme, 1.0);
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
        for (const QPoint p : {QPoint(0, image.height() / 2), QPoint(1, 1),
                               QPoint(image.width() / 2, 0), QPoint(image.width() - 1, 2)}) {
            EXPECT_TRUE(near(image.pixel(p), paper)) << name;
        }
        EXPECT_EQ(underlined(image), std::string(name) == "button-quiet-hover") << name;
    }
}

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
    EXPECT_EQ(primary.faceRect(0).top(), 2);
    EXPECT_EQ(primary.faceRect(1).top(), 0);
    EXPECT_EQ(Motion::hoverDurationMs, 150);
    primary.setHovering(true);
    EXPECT_TRUE(primary.hovering());

    Button wide(QStringLiteral("Stamp and Next"), ButtonKind::primary, true);
    EXPECT_EQ(wide.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(primary.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(Segmented, PutsASeparatorAfterEverySegmentButTheLast) {
    for (const int n : {1, 2, 3, 5}) {
        QVariantList options;
        for (int i = 0; i < n; ++i) {
            options.push_back(i);
        }
        Segmented row(options, [](const QVariant& v) { return v.toString(); });
        const auto g = row.geometry(QRectF(0, 0, 300, 30), 1.5);
        EXPECT_EQ(g.segments.size(), n);
        EXPECT_EQ(g.separators.size(), n - 1);
        for (int i = 0; i + 1 < n; ++i) {
            EXPECT_DOUBLE_EQ(g.separators[i].left(), g.segments[i].right());
            EXPECT_DOUBLE_EQ(g.separators[i].width(), 1.5);
            EXPECT_NEAR(g.segments[i].width(), g.segments[i + 1].width(), 1.0);
            EXPECT_EQ(g.segments[i + 1].left(), std::round(g.segments[i + 1].left()));
        }
        EXPECT_DOUBLE_EQ(g.segments.back().right(), 300);
    }
}

TEST(Segmented, GivesEveryTitleItsPaddingAtItsOwnSizeAndWider) {
    const QStringList titles[] = {
        {QStringLiteral("2.5%"), QStringLiteral("5%"), QStringLiteral("10%")},
        {QStringLiteral("Free"), QStringLiteral("Grid"), QStringLiteral("Center")},
        {QStringLiteral("Overwrite"), QStringLiteral("Keep Both")},
    };
    for (const QStringList& list : titles) {
        QVariantList options;
        for (const QString& title : list) {
            options.push_back(title);
        }
        Segmented row(options, [](const QVariant& v) { return v.toString(); });
        const QFontMetricsF metrics(row.font());
        for (const int extra : {0, 1, 40}) {
            const qreal width = row.sizeHint().width() + extra;
            const auto g = row.geometry(QRectF(0, 0, width, 30), Metrics::lineWidth());
            for (int i = 0; i < list.size(); ++i) {
                EXPECT_GE(g.segments[i].width() + 0.5,
                          metrics.horizontalAdvance(list[i]) + 2 * Metrics::segmentPaddingX)
                    << list[i].toStdString() << " at " << width;
            }
        }
        EXPECT_EQ(row.minimumSizeHint(), row.sizeHint());
    }
}

TEST(Segmented, DrawsSelectionAndSeparatorsAndDimsWhenDisabled) {
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QRgb paper = rgb(Palette::paper, scheme);
        const QRgb ink = rgb(Palette::ink, scheme);
        for (const auto& [name, opacity] :
             {std::pair{"segmented-three", 1.0}, std::pair{"segmented-disabled", 0.4}}) {
            const QImage image = gallery::render(shot(name), scheme, 1.0);
            Segmented row({1, 2, 3}, [](const QVariant&) { return QString(); });
            const auto g = row.geometry(QRectF(0, 0, image.width(), image.height()), 1.0);
            const int y = image.height() / 2;
            // Separators after the first and second segment; the second is selected.
            for (const QRectF& separator : g.separators) {
                EXPECT_TRUE(near(image.pixel(static_cast<int>(separator.left()), y),
                                 blend(ink, paper, opacity)))
                    << name;
            }
            EXPECT_TRUE(near(image.pixel(static_cast<int>(g.segments[1].left()) + 3, 3),
                             blend(rgb(Palette::accent, scheme), paper, opacity)))
                << name;
            EXPECT_TRUE(near(image.pixel(static_cast<int>(g.segments[0].center().x()), 3), paper))
                << name; // unselected: clear
        }
    }
}

TEST(Segmented, ClickSelectsTheOptionAndReportsIt) {
    Segmented row({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                  [](const QVariant& v) { return v.toString().toUpper(); });
    row.resize(300, 30);
    QSignalSpy selected(&row, &Segmented::selected);
    row.setSelection(QStringLiteral("a"));
    EXPECT_EQ(selected.count(), 0); // showing the model's value reports nothing
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(250, 15));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toString(), QStringLiteral("c"));
    EXPECT_EQ(row.selectedIndex(), 2);
    EXPECT_EQ(row.title(1), QStringLiteral("B"));
    row.setSelection(QStringLiteral("none of them"));
    EXPECT_EQ(row.selectedIndex(), -1);
}

TEST(SliderRow, ReadsOutWithoutDecimalsAndReportsDrags) {
    const struct {
        double value;
        const char* readout;
    } cases[] = {{37.6, "38"}, {12.4, "12"}, {0, "0"}, {100, "100"}, {99.5, "100"}};
    SliderRow row(QStringLiteral("Opacity"), 0, 100, QStringLiteral("%"));
    for (const auto& c : cases) {
        row.setValue(c.value);
        EXPECT_EQ(row.chip()->value(), QString::fromLatin1(c.readout)) << c.value;
        EXPECT_EQ(row.value(), c.value);
    }
    EXPECT_EQ(row.chip()->unit(), QStringLiteral("%"));

    row.resize(260, row.sizeHint().height());
    row.show();
    QSignalSpy editing(&row, &SliderRow::editingChanged);
    QSignalSpy changed(&row, &SliderRow::valueChanged);
    auto* slider = static_cast<Slider*>(row.slider());
    const QPoint knob = slider->knobRect().center().toPoint();
    QTest::mousePress(slider, Qt::LeftButton, {}, knob);
    QTest::mouseMove(slider, knob + QPoint(40, 0));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, knob + QPoint(40, 0));
    ASSERT_EQ(editing.count(), 2);
    EXPECT_TRUE(editing[0][0].toBool());
    EXPECT_FALSE(editing[1][0].toBool());
    EXPECT_GT(changed.count(), 0);
    EXPECT_GT(row.value(), 0); // moved, and the readout followed
    EXPECT_EQ(row.chip()->value(), SliderRow::readout(row.value()));

    // A click on the track jumps there within the drag it starts.
    QStringList order;
    QObject::connect(&row, &SliderRow::editingChanged, &row,
                     [&order](bool editing) { order << (editing ? "start" : "end"); });
    QObject::connect(&row, &SliderRow::valueChanged, &row, [&order] { order << "value"; });
    const QPoint track(slider->width() - 20, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, track);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, track);
    EXPECT_EQ(order, (QStringList{"start", "value", "end"}));
    EXPECT_GT(row.value(), 80);
    EXPECT_FALSE(slider->isSliderDown());
}

TEST(ReadoutChip, LaysOutValueRuleAndUnitAtTheLineWidth) {
    ReadoutChip chip(QStringLiteral("3"), QStringLiteral("of 12"));
    for (const qreal line : {1.0, 1.5}) {
        const auto g = chip.geometry(line);
        EXPECT_DOUBLE_EQ(g.separator.left(), g.value.right());
        EXPECT_DOUBLE_EQ(g.separator.width(), line);
        EXPECT_DOUBLE_EQ(g.unit.left(), g.separator.right());
    }
    const QImage image = gallery::render(shot("chip-progress"), ColorScheme::light, 1.0);
    const auto g = chip.geometry(1.0);
    const int y = image.height() / 2;
    EXPECT_TRUE(near(image.pixel(static_cast<int>(g.separator.left()), y),
                     rgb(Palette::ink, ColorScheme::light)));
    EXPECT_TRUE(near(image.pixel(static_cast<int>(g.unit.left()) + 2, 2),
                     rgb(Palette::putty, ColorScheme::light)));
    EXPECT_TRUE(near(image.pixel(3, 2), rgb(Palette::paper, ColorScheme::light))); // value's part
}

TEST(IconButton, IsARound26PointButtonThatFillsOnHover) {
    IconButton button(QStringLiteral("questionmark"), QStringLiteral("How Orvane works"));
    EXPECT_EQ(button.size(), QSize(26, 26));
    EXPECT_EQ(button.toolTip(), QStringLiteral("How Orvane works"));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(13, 13));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // outside the circle
    EXPECT_EQ(clicked.count(), 1);

    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QImage rest = gallery::render(shot("icon-questionmark"), scheme, 2.0);
        const QImage hover = gallery::render(shot("icon-questionmark-hover"), scheme, 2.0);
        EXPECT_EQ(rest.size(), QSize(52, 52));
        EXPECT_TRUE(near(rest.pixel(10, 26), rgb(Palette::paper, scheme)));
        EXPECT_TRUE(near(hover.pixel(10, 26), rgb(Palette::putty, scheme)));
    }
}

TEST(Icons, DrawsEveryNamedSymbolInsideItsSquare) {
    for (const char* name :
         {"questionmark", "sun.max", "moon", "checkmark.circle.fill", "arrow.right.circle",
          "exclamationmark.triangle.fill", "aspectratio", "doc", "camera", "calendar"}) {
        const QPainterPath path = Icons::outline(QString::fromLatin1(name));
        EXPECT_FALSE(path.isEmpty()) << name;
        EXPECT_TRUE(
            QRectF(0, 0, Icons::designSide, Icons::designSide).contains(path.boundingRect()))
            << name;
    }
    EXPECT_TRUE(Icons::outline(QStringLiteral("trash")).isEmpty());
    // The filled symbols keep their cut-outs: the checkmark shows the ground.
    const QPainterPath check = Icons::outline(QStringLiteral("checkmark.circle.fill"));
    EXPECT_TRUE(check.contains(QPointF(12, 4)));
    EXPECT_FALSE(check.contains(QPointF(10.6, 15.4)));
}

TEST(Panel, FillsBehindAndBordersOverItsContent) {
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QImage image = gallery::render(shot("panel"), scheme, 1.0);
        const int y = image.height() / 2;
        EXPECT_TRUE(near(image.pixel(0, y), rgb(Palette::ink, scheme))); // border, inside the edge
        EXPECT_TRUE(near(image.pixel(3, y), rgb(Palette::paperRaised, scheme)));
        EXPECT_TRUE(near(image.pixel(0, 0), rgb(Palette::paper, scheme))); // rounded corner
    }
}

TEST(Hairline, IsOnePointTallInTheRuleColour) {
    Hairline line;
    EXPECT_EQ(line.sizeHint().height(), 1);
    EXPECT_EQ(line.maximumHeight(), 1);
    const QImage image = gallery::render(shot("hairline"), ColorScheme::dark, 2.0);
    EXPECT_TRUE(near(image.pixel(20, 8), rgb(Palette::rule, ColorScheme::dark)));
    EXPECT_TRUE(near(image.pixel(20, 9), rgb(Palette::rule, ColorScheme::dark)));
    EXPECT_TRUE(near(image.pixel(20, 10), rgb(Palette::paper, ColorScheme::dark)));
}

TEST(Brand, SetsTheLogoBesideTheName) {
    Brand brand;
    brand.resize(brand.sizeHint());
    const auto g = brand.geometry();
    EXPECT_EQ(g.mark.size(), QSizeF(26, 26));
    EXPECT_DOUBLE_EQ(g.nameOrigin.x(), 26 + 8);
    EXPECT_EQ(Brand::name(), QStringLiteral("Orvane"));
}

TEST(Gallery, WritesEveryShotInBothAppearancesAtBothDensities) {
    test::TempDir dir;
    const QString folder = QString::fromStdString((dir / "pictures").string());
    const QStringList files = gallery::write({shot("brand"), shot("logo-26")}, folder);
    ASSERT_EQ(files.size(), 8);
    const QImage light1(QDir(folder).filePath("brand-light@1x.png"));
    const QImage dark2(QDir(folder).filePath("brand-dark@2x.png"));
    ASSERT_FALSE(light1.isNull());
    EXPECT_EQ(dark2.size(), light1.size() * 2);
    EXPECT_EQ(QImage(QDir(folder).filePath("logo-26-light@1x.png")).size(), QSize(26, 26));
    EXPECT_TRUE(near(light1.pixel(0, 0), rgb(Palette::paper, ColorScheme::light)));

    const auto blocked = dir.write("a file");
    EXPECT_TRUE(
        gallery::write({shot("brand")}, QString::fromStdString((blocked / "inside").string()))
            .isEmpty());
}
