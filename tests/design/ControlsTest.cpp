/*
 * Tests the design's remaining controls, from tool tips, segmented rows, slider rows and number
 * fields to readout chips, icons, panels, hairlines and the brand, through their geometry methods,
 * pure parsing helpers and the gallery's rendered shots. Geometry tests call a control's geometry
 * method on a chosen rectangle and line width and compare the rectangles it returns; pixel tests
 * render the matching gallery shot and sample it against palette tokens through near and blend.
 * Interactive tests drive widgets with QTest and count signals with QSignalSpy. The last test
 * checks gallery::write itself, both on success and when its folder cannot be made.
 */
#include "ShotPixels.h"

#include "design/Brand.h"
#include "design/Font.h"
#include "design/Hairline.h"
#include "design/Icons.h"
#include "design/Metrics.h"
#include "design/NumberField.h"
#include "design/Palette.h"
#include "design/Panel.h"
#include "design/ReadoutChip.h"
#include "design/Segmented.h"
#include "design/Slider.h"
#include "design/SliderRow.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <optional>

using namespace orvane;
using namespace orvane::design;
using namespace orvane::test;

TEST(ToolTips, WrapLongTextAtAReadableWidthAndKeepItPlain) {
    // A long tip, far wider than any readable line when set on one line.
    const QString text = QStringLiteral(
        "G cycles. Grid snaps the mark's center or nearest edge to the lines. Center pulls the "
        "mark onto the photo's midlines when it comes close, for a bottom-center mark.");
    QWidget widget;
    widget.setToolTip(text);
    widget.resize(40, 20);
    widget.show();
    // Sending the ToolTip help event by hand shows the tip at once, with no hover or wait.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&widget, &help);
    QWidget* tip = nullptr;
    // The shown tip is found among the top-level widgets by the object name Qt gives its tip
    // label.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("qtooltip_label") && top->isVisible()) {
            tip = top;
        }
    }
    ASSERT_NE(tip, nullptr);
    const QFontMetrics metrics(Font::meta());
    // Less than half the one-line width shows the text was wrapped; at most about 80 average
    // characters plus 40 bounds how wide it may wrap.
    EXPECT_LT(tip->width(), metrics.horizontalAdvance(text) / 2);
    EXPECT_LE(tip->width(), 80 * metrics.averageCharWidth() + 40);
    // At least two lines tall, as the wrapping must give.
    EXPECT_GE(tip->height(), 2 * metrics.lineSpacing());
    EXPECT_EQ(widget.toolTip(), text); // what assistive tools read stays plain
    // Hidden so the tip does not stay among the top-level widgets for later tests.
    QToolTip::hideText();
}

TEST(Segmented, PutsASeparatorAfterEverySegmentButTheLast) {
    // Counts of 1, 2, 3 and 5 segments; with one there are no separators and the inner loop runs
    // not at all.
    for (const int n : {1, 2, 3, 5}) {
        QVariantList options;
        for (int i = 0; i < n; ++i) {
            options.push_back(i);
        }
        Segmented row(options, [](const QVariant& v) { return v.toString(); });
        // A fractional line width of 1.5 checks that separators keep it exactly while segment
        // edges land on whole pixels.
        const auto g = row.geometry(QRectF(0, 0, 300, 30), 1.5);
        EXPECT_EQ(g.segments.size(), n);
        EXPECT_EQ(g.separators.size(), n - 1);
        for (int i = 0; i + 1 < n; ++i) {
            EXPECT_DOUBLE_EQ(g.separators[i].left(), g.segments[i].right());
            EXPECT_DOUBLE_EQ(g.separators[i].width(), 1.5);
            // Neighbouring segments may differ by up to a pixel, the remainder left when the width
            // does not divide evenly.
            EXPECT_NEAR(g.segments[i].width(), g.segments[i + 1].width(), 1.0);
            EXPECT_EQ(g.segments[i + 1].left(), std::round(g.segments[i + 1].left()));
        }
        // The last segment reaches the right edge exactly, with no gap left by rounding.
        EXPECT_DOUBLE_EQ(g.segments.back().right(), 300);
    }
}

TEST(Segmented, GivesEveryTitleItsPaddingAtItsOwnSizeAndWider) {
    // Three title sets of mixed lengths, each laid out at its size hint and at 1 and 40 points
    // wider.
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
                // Each segment holds its title plus padding on both sides; the 0.5 allows for an
                // edge rounded to a whole pixel.
                EXPECT_GE(g.segments[i].width() + 0.5,
                          metrics.horizontalAdvance(list[i]) + 2 * Metrics::segmentPaddingX)
                    << list[i].toStdString() << " at " << width;
            }
        }
        // The minimum equals the hint, so a layout is asked for no less than the narrowest width
        // checked above.
        EXPECT_EQ(row.minimumSizeHint(), row.sizeHint());
    }
}

TEST(Segmented, DrawsSelectionAndSeparatorsAndDimsWhenDisabled) {
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QRgb background = rgb(Palette::background, scheme);
        const QRgb foreground = rgb(Palette::foreground, scheme);
        for (const auto& [name, opacity] :
             {std::pair{"segmented-three", 1.0}, std::pair{"segmented-disabled", 0.4}}) {
            const QImage image = gallery::render(shot(name), scheme, 1.0);
            // Titles are left empty; only the segment and separator rectangles for the image's
            // full size are used to find where to sample.
            Segmented row({1, 2, 3}, [](const QVariant&) { return QString(); });
            const auto g = row.geometry(QRectF(0, 0, image.width(), image.height()), 1.0);
            const int y = image.height() / 2;
            // Separators after the first and second segment; the second is selected.
            for (const QRectF& separator : g.separators) {
                EXPECT_TRUE(near(image.pixel(static_cast<int>(separator.left()), y),
                                 blend(foreground, background, opacity)))
                    << name;
            }
            // Three points in from the selected segment's left edge and three down, inside its
            // accent fill.
            EXPECT_TRUE(near(image.pixel(static_cast<int>(g.segments[1].left()) + 3, 3),
                             blend(rgb(Palette::accent, scheme), background, opacity)))
                << name;
            EXPECT_TRUE(
                near(image.pixel(static_cast<int>(g.segments[0].center().x()), 3), background))
                << name; // unselected: clear
        }
    }
}

TEST(Segmented, ClickSelectsTheOptionAndReportsIt) {
    // The title function upper-cases the option, so title(1) shows B while the value reported
    // stays lower-case.
    Segmented row({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                  [](const QVariant& v) { return v.toString().toUpper(); });
    row.resize(300, 30);
    QSignalSpy selected(&row, &Segmented::selected);
    row.setSelection(QStringLiteral("a"));
    EXPECT_EQ(selected.count(), 0); // showing the model's value reports nothing
    // x = 250 of a 300-point row falls in the third of three segments.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(250, 15));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toString(), QStringLiteral("c"));
    EXPECT_EQ(row.selectedIndex(), 2);
    EXPECT_EQ(row.title(1), QStringLiteral("B"));
    // A value not among the options clears the selection to -1 rather than failing.
    row.setSelection(QStringLiteral("none of them"));
    EXPECT_EQ(row.selectedIndex(), -1);
}

TEST(SliderRow, ReadsOutWithoutDecimalsAndReportsDrags) {
    // The readout rounds to the nearest whole number, 99.5 up to 100 and 12.4 down to 12, while
    // value() keeps the number as set.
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
    // static_cast because knobRect belongs to Slider; pressing on the knob's centre starts a drag
    // rather than a jump.
    auto* slider = static_cast<Slider*>(row.slider());
    const QPoint knob = slider->knobRect().center().toPoint();
    QTest::mousePress(slider, Qt::LeftButton, {}, knob);
    QTest::mouseMove(slider, knob + QPoint(40, 0));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, knob + QPoint(40, 0));
    // A drag reports editing exactly twice, true on press and false on release, however many value
    // changes come between.
    ASSERT_EQ(editing.count(), 2);
    EXPECT_TRUE(editing[0][0].toBool());
    EXPECT_FALSE(editing[1][0].toBool());
    EXPECT_GT(changed.count(), 0);
    EXPECT_GT(row.value(), 0); // moved, and the readout followed
    // The chip shows SliderRow::readout of the current value, the same rounding as the table
    // above.
    EXPECT_EQ(row.chip()->value(), SliderRow::readout(row.value()));

    // A click on the track jumps there within the drag it starts.
    QStringList order;
    QObject::connect(&row, &SliderRow::editingChanged, &row,
                     [&order](bool editing) { order << (editing ? "start" : "end"); });
    QObject::connect(&row, &SliderRow::valueChanged, &row, [&order] { order << "value"; });
    // Twenty pixels from the right end of the track, beyond the knob after the 40-pixel drag, so
    // the press lands on the track.
    const QPoint track(slider->width() - 20, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, track);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, track);
    // The jump's value change comes between start and end, inside the drag the press started.
    EXPECT_EQ(order, (QStringList{"start", "value", "end"}));
    EXPECT_GT(row.value(), 80);
    // The release ends the drag the track press began.
    EXPECT_FALSE(slider->isSliderDown());
}

TEST(NumberField, ReadsTypedNumbersAndStepsToWholeNumbers) {
    // parse accepts a comma as decimal point, surrounding spaces, a trailing percent sign and
    // exponents; empty text, stray characters, a second point, a lone percent sign, inf and nan
    // give nullopt.
    const struct {
        const char* typed;
        std::optional<double> number;
    } typed[] = {
        {"35", 35},          {" 40.5 ", 40.5},      {"12,5", 12.5},
        {"-3", -3},          {"22%", 22},           {"1e3", 1000},
        {"", std::nullopt},  {"abc", std::nullopt}, {"1.2.3", std::nullopt},
        {"%", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
    };
    for (const auto& c : typed) {
        EXPECT_EQ(NumberField::parse(QString::fromLatin1(c.typed)), c.number) << c.typed;
    }
    const struct {
        double value;
        int steps;
        double stepped;
    } steps[] = {
        {20, 1, 21},    {20.4, 1, 21},       {20.4, -1, 20}, {20, -1, 19},
        {20.6, 10, 30}, {20.9999999, 1, 22}, {7, 0, 7},
    };
    // stepped moves to the next whole number in the step's direction: 20.4 goes up to 21 and down
    // to 20, a whole 20 down to 19, ten steps from 20.6 reach 30, and zero steps leave 7 alone.
    for (const auto& c : steps) {
        // 20.9999999 counts as 21, so one step up gives 22.
        EXPECT_EQ(NumberField::stepped(c.value, c.steps), c.stepped) << c.value << " " << c.steps;
    }

    // Typing over the selected number, at most so many characters; Escape puts it back.
    NumberField field(QStringLiteral("22"), QStringLiteral("%"));
    field.show();
    QApplication::setActiveWindow(&field);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    QSignalSpy entered(&field, &NumberField::valueEntered);
    QSignalSpy escaped(&field, &NumberField::escaped);
    field.setFocus(Qt::TabFocusReason);
    // Tab focus selects the whole number, so the first key typed replaces it.
    EXPECT_TRUE(field.isAllSelected());
    QTest::keyClicks(&field, QStringLiteral("1234567890"));
    // Input stops at eight characters; the last two keys are dropped.
    EXPECT_EQ(field.shownText(), QStringLiteral("12345678"));
    // The field is never narrower than a chip showing the same text and unit.
    EXPECT_GE(field.sizeHint().width(),
              ReadoutChip(field.shownText(), field.unit()).sizeHint().width());
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(field.shownText(), QStringLiteral("22"));
    EXPECT_EQ(escaped.count(), 1);
    // Escape restores the number, reports it once and gives up focus.
    EXPECT_FALSE(field.hasFocus());
    field.setFocus(Qt::TabFocusReason);
    QTest::keyClicks(&field, QStringLiteral("3"));
    // Typing 3 replaces the selection; Home then 1 puts a 1 before it, giving 13, which Enter
    // reports as a number.
    QTest::keyClick(&field, Qt::Key_Home);
    QTest::keyClicks(&field, QStringLiteral("1"));
    QTest::keyClick(&field, Qt::Key_Enter);
    ASSERT_EQ(entered.count(), 1);
    EXPECT_EQ(entered[0][0].toDouble(), 13);
    // The owner shows what it made of it; a number left as it is enters nothing.
    field.setValue(QStringLiteral("13"));
    // Return on a number equal to the value just set emits nothing.
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(entered.count(), 1);
}

TEST(ReadoutChip, LaysOutValueRuleAndUnitAtTheLineWidth) {
    ReadoutChip chip(QStringLiteral("3"), QStringLiteral("of 12"));
    // At line widths 1 and 1.5 the value, separator and unit sit edge to edge, the separator
    // exactly as wide as the line.
    for (const qreal line : {1.0, 1.5}) {
        const auto g = chip.geometry(line);
        EXPECT_DOUBLE_EQ(g.separator.left(), g.value.right());
        EXPECT_DOUBLE_EQ(g.separator.width(), line);
        EXPECT_DOUBLE_EQ(g.unit.left(), g.separator.right());
    }
    const QImage image = gallery::render(shot("chip-progress"), ColorScheme::light, 1.0);
    // The geometry of the chip built above is used to find where the rule and the unit lie in the
    // chip-progress shot.
    const auto g = chip.geometry(1.0);
    const int y = image.height() / 2;
    EXPECT_TRUE(near(image.pixel(static_cast<int>(g.separator.left()), y),
                     rgb(Palette::foreground, ColorScheme::light)));
    // The unit's part is filled with subtleFill, while the value's part is left on the background.
    EXPECT_TRUE(near(image.pixel(static_cast<int>(g.unit.left()) + 2, 2),
                     rgb(Palette::subtleFill, ColorScheme::light)));
    EXPECT_TRUE(
        near(image.pixel(3, 2), rgb(Palette::background, ColorScheme::light))); // value's part
}

TEST(Icons, DrawsEveryNamedSymbolInsideItsSquare) {
    // Each listed name must give a non-empty path lying inside the square from 0 to designSide.
    for (const char* name :
         {"questionmark", "sun.max", "moon", "checkmark.circle.fill", "arrow.right.circle",
          "exclamationmark.triangle.fill", "aspectratio", "doc", "camera", "calendar"}) {
        const QPainterPath path = Icons::outline(QString::fromLatin1(name));
        EXPECT_FALSE(path.isEmpty()) << name;
        EXPECT_TRUE(
            QRectF(0, 0, Icons::designSide, Icons::designSide).contains(path.boundingRect()))
            << name;
    }
    // trash is not among the drawn names and gives an empty path.
    EXPECT_TRUE(Icons::outline(QStringLiteral("trash")).isEmpty());
    // The filled symbols keep their cut-outs: the checkmark shows the ground.
    const QPainterPath check = Icons::outline(QStringLiteral("checkmark.circle.fill"));
    // (12, 4) is inside the filled circle; (10.6, 15.4) falls in the checkmark's cut-out, so the
    // path does not contain it.
    EXPECT_TRUE(check.contains(QPointF(12, 4)));
    EXPECT_FALSE(check.contains(QPointF(10.6, 15.4)));
}

TEST(Panel, FillsBehindAndBordersOverItsContent) {
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QImage image = gallery::render(shot("panel"), scheme, 1.0);
        // At mid-height, column 0 is the border drawn inside the edge and column 3 the surface
        // fill; the top-left pixel is background because the corner is rounded.
        const int y = image.height() / 2;
        EXPECT_TRUE(
            near(image.pixel(0, y), rgb(Palette::foreground, scheme))); // border, inside the edge
        EXPECT_TRUE(near(image.pixel(3, y), rgb(Palette::surface, scheme)));
        EXPECT_TRUE(near(image.pixel(0, 0), rgb(Palette::background, scheme))); // rounded corner
    }
}

TEST(Hairline, IsOnePointTallInTheRuleColour) {
    Hairline line;
    EXPECT_EQ(line.sizeHint().height(), 1);
    EXPECT_EQ(line.maximumHeight(), 1);
    // At 2x the one-point line covers device rows 8 and 9; row 10 below it is background.
    const QImage image = gallery::render(shot("hairline"), ColorScheme::dark, 2.0);
    EXPECT_TRUE(near(image.pixel(20, 8), rgb(Palette::rule, ColorScheme::dark)));
    EXPECT_TRUE(near(image.pixel(20, 9), rgb(Palette::rule, ColorScheme::dark)));
    EXPECT_TRUE(near(image.pixel(20, 10), rgb(Palette::background, ColorScheme::dark)));
}

TEST(Brand, SetsTheLogoBesideTheName) {
    Brand brand;
    brand.resize(brand.sizeHint());
    // The mark is 26 points square with the name starting 8 points after its right edge.
    const auto g = brand.geometry();
    EXPECT_EQ(g.mark.size(), QSizeF(26, 26));
    EXPECT_DOUBLE_EQ(g.nameOrigin.x(), 26 + 8);
    EXPECT_EQ(Brand::name(), QStringLiteral("Orvane"));
}

TEST(Gallery, WritesEveryShotInBothAppearancesAtBothDensities) {
    test::TempDir dir;
    const QString folder = QString::fromStdString((dir / "pictures").string());
    // Two shots in two schemes at 1x and 2x give eight files, named by shot, scheme and density.
    const QStringList files = gallery::write({shot("brand"), shot("logo-26")}, folder);
    ASSERT_EQ(files.size(), 8);
    const QImage light1(QDir(folder).filePath("brand-light@1x.png"));
    const QImage dark2(QDir(folder).filePath("brand-dark@2x.png"));
    ASSERT_FALSE(light1.isNull());
    // The 2x picture is exactly twice the size of the 1x one.
    EXPECT_EQ(dark2.size(), light1.size() * 2);
    EXPECT_EQ(QImage(QDir(folder).filePath("logo-26-light@1x.png")).size(), QSize(26, 26));
    EXPECT_TRUE(near(light1.pixel(0, 0), rgb(Palette::background, ColorScheme::light)));

    // A plain file stands where the folder's parent should be, so the folder cannot be made and
    // write returns an empty list.
    const auto blocked = dir.write("a file");
    EXPECT_TRUE(
        gallery::write({shot("brand")}, QString::fromStdString((blocked / "inside").string()))
            .isEmpty());
}
