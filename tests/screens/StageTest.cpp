// libvips comes first: GLib names a member "signals", which Qt defines as a keyword.
#include "support/PhotoFixtures.h"

#include "support/HostileFixtures.h"
#include "support/ReviewFixture.h"

#include "design/ErrorLine.h"
#include "design/FactChip.h"
#include "design/Label.h"
#include "design/LimitedText.h"
#include "design/Spinner.h"
#include "engine/PlacementGeometry.h"
#include "engine/mark/Mark.h"
#include "screens/Stage.h"
#include "screens/StageArea.h"
#include "session/MarkRasters.h"
#include "session/Session.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

using namespace orvane;

namespace {

// ---- The stage on a live session

const std::vector<test::PhotoSpec> wideAndTall = {{"a-wide.jpg", 600, 400},
                                                  {"b-tall.jpg", 400, 600}};

// A review run with a stage area of its own, shown at 700 by 500 points: the wide photo's
// rectangle is then 636 by 424 at (32, 38), 1.06 points per photo pixel.
struct AreaRun {
    explicit AreaRun(const std::vector<test::PhotoSpec>& photos = wideAndTall)
        : run(photos)
        , session(*run.session)
        , area(session) {
        area.resize(700, 500);
        area.show();
        QApplication::processEvents();
    }
    ~AreaRun() {
        if (session.editor().gestureActive()) {
            ADD_FAILURE() << "a drag left the gesture open";
        }
    }

    void place(double x, double y, double opacity = 1, double size = 10,
               MarkColor color = MarkColor::white) {
        session.editor().apply({x, y, opacity, size, color}, false);
    }

    // The area drawn at `ratio` device pixels a point, once the mark's raster it asks for is in.
    QImage shot(int ratio = 1) {
        QImage image(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        for (int pass = 0; pass < 2; ++pass) {
            image.fill(Qt::black);
            area.render(&image);
            session.markRasters().waitUntilIdle();
        }
        return image;
    }

    void send(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, at, area.mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(&area, &event);
    }

    // Presses at `from`, moves through `moves` (offsets from `from`), then releases.
    void drag(QPointF from, const std::vector<QPointF>& moves,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, from);
        for (const QPointF& move : moves) {
            send(QEvent::MouseMove, from + move, modifiers);
        }
        send(QEvent::MouseButtonRelease, from + (moves.empty() ? QPointF() : moves.back()));
    }

    test::ReviewRun run;
    Session& session;
    StageArea area;
};

// Where the mark covers a line of a grab over the grey photo: how much of each pixel it covers
// (0 to 1, by how far the pixel has moved from grey towards white), summed into the covered
// length and its centre. Antialiased edges count in part, so both are exact to a fraction.
struct Coverage {
    double length = 0;
    double centre = 0;
};

Coverage coverage(const QImage& image, QPoint from, QPoint step, int count) {
    constexpr double grey = 128;
    double sum = 0;
    double moment = 0;
    for (int i = 0; i < count; ++i) {
        const QPoint at = from + step * i;
        const double c = std::clamp((qGray(image.pixel(at)) - grey) / (255 - grey), 0.0, 1.0);
        sum += c;
        moment += c * (i + 0.5);
    }
    return {sum, sum > 0 ? moment / sum : 0};
}

// At 1x and on a 2x screen, where the mark is rasterised at device pixels; and while a raster
// of another size stands in for it, scaled.
TEST(StageArea, MarkOnScreenMatchesTheWrittenCopyWithinAPixel) {
    AreaRun s;
    // Draws as the session does, but only while sizes are not refused.
    auto refusing = std::make_shared<std::atomic<bool>>(false);
    s.session.markRasters().setDraw([mark = std::make_shared<Mark>(s.run.markFile),
                                     refusing](MarkColor color, Size size) {
        return *refusing
                   ? std::nullopt
                   : std::optional(mark->image(color)->rasterize({0, 0, size.width, size.height}));
    });
    for (const int photo : {0, 1}) {
        s.session.jump(photo);
        s.run.settle();
        ASSERT_FALSE(s.area.spinner()->isVisibleTo(&s.area));
        const Size size = s.session.queue().photoSize();
        const QRectF photoRect = StageArea::photoRect(size, QSizeF(700, 500));
        const double k = photoRect.width() / size.width;
        for (const int ratio : {1, 2}) {
            for (const bool standIn : {false, true}) {
                // The exact raster of the first size stands in for the second.
                *refusing = standIn;
                s.place(0.3, 0.6, 1, standIn ? 36 : 30);
                const Rect expected = geometry::markRect(s.session.editor().placement(), size,
                                                         s.session.markFacts()->aspect);
                const QImage shot = s.shot(ratio);
                // In the shot's pixels.
                const QRectF want(ratio * (photoRect.left() + expected.x * k),
                                  ratio * (photoRect.top() + expected.y * k),
                                  ratio * expected.width * k, ratio * expected.height * k);
                const QPoint middle = want.center().toPoint();
                const QRect photoPixels(photoRect.topLeft().toPoint() * ratio,
                                        photoRect.size().toSize() * ratio);
                const Coverage across =
                    coverage(shot, {photoPixels.left(), middle.y()}, {1, 0}, photoPixels.width());
                const Coverage down =
                    coverage(shot, {middle.x(), photoPixels.top()}, {0, 1}, photoPixels.height());
                const std::string where = "photo " + std::to_string(photo) + " at " +
                                          std::to_string(ratio) + "x" +
                                          (standIn ? ", stood in for" : "");
                EXPECT_NEAR(across.length, want.width(), 1) << where;
                EXPECT_NEAR(photoPixels.left() + across.centre, want.center().x(), 1) << where;
                EXPECT_NEAR(down.length, want.height(), 1) << where;
                EXPECT_NEAR(photoPixels.top() + down.centre, want.center().y(), 1) << where;
            }
        }
    }
}

// The photo's own colours at their places, at 1x and on a 2x screen: a block of colour in
// each corner shows in that corner of the photo rectangle.
TEST(StageArea, ShowsThePhotoInItsColoursAndPlaces) {
    AreaRun s({{"a.png", 600, 400}, {"b.png", 600, 400}});
    constexpr int block = 120;
    test::writePhoto(test::cornerBlocks(600, 400, block), s.run.folder / "b.png");
    s.session.jump(1);
    s.run.settle();
    s.place(0.5, 0.5, 0); // a transparent mark
    const QRectF photo = StageArea::photoRect({600, 400}, QSizeF(700, 500));
    const double k = photo.width() / 600;
    const QPointF corners[] = {
        {0, 0}, {600 - block, 0}, {0, 400 - block}, {600 - block, 400 - block}};
    for (const int ratio : {1, 2}) {
        QImage shot(s.area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(ratio);
        s.area.render(&shot);
        for (std::size_t i = 0; i < std::size(corners); ++i) {
            const QPointF centre = photo.topLeft() + (corners[i] + QPointF(block, block) / 2) * k;
            const QRgb shown = shot.pixel((centre * ratio).toPoint());
            const auto& want = test::cornerColours[i];
            EXPECT_NEAR(qRed(shown), want[0], 4) << "corner " << i << " at " << ratio << "x";
            EXPECT_NEAR(qGreen(shown), want[1], 4) << "corner " << i << " at " << ratio << "x";
            EXPECT_NEAR(qBlue(shown), want[2], 4) << "corner " << i << " at " << ratio << "x";
        }
    }
}

TEST(StageArea, BlendsTheMarkByColourModeAndOpacity) {
    AreaRun s;
    const struct {
        MarkColor color;
        double opacity;
        int grey; // over the photo's 128
    } cases[] = {{MarkColor::white, 1, 255},
                 {MarkColor::black, 1, 0},
                 {MarkColor::invert, 1, 127},
                 {MarkColor::white, 0.5, 191}};
    for (const auto& c : cases) {
        s.place(0.5, 0.5, c.opacity, 40, c.color);
        const QImage shot = s.shot();
        const QPoint middle = s.area.markRect()->center().toPoint();
        EXPECT_NEAR(qGray(shot.pixel(middle)), c.grey, 3)
            << rawValue(c.color).data() << " at " << c.opacity;
    }
}

// Over a dark photo, so that the guides' difference blending shows.
TEST(StageArea, DrawsTheGuidesOfTheSnapMode) {
    AreaRun s;
    test::writePhoto(test::solid(600, 400, {20, 20, 20}), s.run.folder / "b-tall.jpg");
    s.session.jump(1);
    s.run.settle();
    s.place(0.1, 0.1, 1, 5); // out of the way of the rows and columns looked at
    ASSERT_EQ(s.session.editor().displayedPhotoRect(), (Rect{32, 38, 636, 424}));
    // Rows 252 to 291 lie between the horizontal lines of the grid and of the centre.
    const auto column = [&](int x) {
        const QImage shot = s.area.grab().toImage();
        std::vector<int> greys;
        for (int y = 252; y < 292; ++y) {
            greys.push_back(qGray(shot.pixel(x, y)));
        }
        return greys;
    };
    const auto lit = [](const std::vector<int>& greys) {
        return std::count_if(greys.begin(), greys.end(), [](int g) { return g > 80; });
    };

    s.session.editor().setSnap(PlacementEditor::SnapMode::free);
    EXPECT_EQ(lit(column(96)) + lit(column(350)), 0);

    s.session.editor().setGridStep(10);
    s.session.editor().setSnap(PlacementEditor::SnapMode::grid);
    EXPECT_EQ(lit(column(96)), 40); // 32 + 63.6, on whole points
    EXPECT_EQ(lit(column(95)) + lit(column(97)), 0);

    s.session.editor().setSnap(PlacementEditor::SnapMode::center);
    EXPECT_EQ(lit(column(96)), 0);
    EXPECT_EQ(lit(column(350)), 24); // dashed 6 on, 4 off from the top at 38
}

TEST(StageArea, ShowsTheSpinnerUntilThePreviewArrives) {
    AreaRun s;
    EXPECT_FALSE(s.area.spinner()->isVisibleTo(&s.area));
    s.session.jump(1); // decoded ahead while the first was on the stage
    EXPECT_FALSE(s.area.spinner()->isVisibleTo(&s.area));
    s.session.jump(0);
    EXPECT_TRUE(s.area.spinner()->isVisibleTo(&s.area));
    s.run.settle();
    EXPECT_FALSE(s.area.spinner()->isVisibleTo(&s.area));
}

TEST(StageArea, ReportsThePhotoRectOnLayoutResizeAndNewPhoto) {
    AreaRun s;
    EXPECT_EQ(s.session.editor().displayedPhotoRect(), (Rect{32, 38, 636, 424}));
    s.area.resize(800, 500);
    QApplication::processEvents();
    EXPECT_EQ(s.session.editor().displayedPhotoRect(), (Rect{73, 32, 654, 436}));
    s.session.jump(1);
    EXPECT_EQ(s.session.editor().displayedPhotoRect(), (Rect{255, 32, 291, 436}));
}

TEST(StageArea, DragMovesByThePointerAndShiftLocksTheLargerAxis) {
    const struct {
        QPointF moved;
        bool shift;
        QPointF expected;
    } cases[] = {
        {{30, -30}, false, {30, -30}},
        {{30, -30}, true, {30, 0}}, // equal movement locks to horizontal
        {{29, -30}, true, {0, -30}},
        {{-40, 12}, true, {-40, 0}},
    };
    for (const auto& c : cases) {
        AreaRun s;
        s.place(0.5, 0.5);
        // Start beside the photo: the whole area takes the drag.
        s.drag({5, 5}, {{3, 1}, c.moved}, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
        const Placement p = s.session.editor().placement();
        EXPECT_DOUBLE_EQ(p.centerX, 0.5 + c.expected.x() / 636) << c.moved.x() << c.shift;
        EXPECT_DOUBLE_EQ(p.centerY, 0.5 + c.expected.y() / 424) << c.moved.y() << c.shift;
        EXPECT_EQ(p.opacity, 1);
        EXPECT_EQ(p.sizePercent, 10);
    }
}

TEST(StageArea, ShiftCanBeTakenUpAndDroppedMidDrag) {
    AreaRun s;
    s.place(0.5, 0.5);
    s.send(QEvent::MouseButtonPress, {300, 200});
    s.send(QEvent::MouseMove, {340, 190}, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(s.session.editor().placement().centerY, 0.5);
    s.send(QEvent::MouseMove, {340, 190});
    EXPECT_DOUBLE_EQ(s.session.editor().placement().centerY, 0.5 - 10.0 / 424);
    s.send(QEvent::MouseButtonRelease, {340, 190});
}

TEST(StageArea, AClickOrLessThanAPointMovesNothingAndKeepsNoUndo) {
    for (const std::vector<QPointF>& moves :
         {std::vector<QPointF>{}, std::vector<QPointF>{{0.5, 0.5}}}) {
        AreaRun s;
        s.place(0.5, 0.5);
        const Placement before = s.session.editor().placement();
        s.drag({300, 200}, moves);
        EXPECT_EQ(s.session.editor().placement(), before);
        EXPECT_TRUE(s.session.editor().undoStack().empty());
        EXPECT_FALSE(s.session.editor().gestureActive());
    }
}

TEST(StageArea, OneUndoStepPerDrag) {
    AreaRun s;
    s.place(0.5, 0.5);
    const Placement start = s.session.editor().placement();
    s.send(QEvent::MouseButtonPress, {300, 200});
    s.send(QEvent::MouseMove, {301, 200}); // one point starts the drag
    EXPECT_TRUE(s.area.dragStart().has_value());
    EXPECT_TRUE(s.session.editor().gestureActive());
    for (int x = 310; x <= 360; x += 10) {
        s.send(QEvent::MouseMove, {double(x), 220});
    }
    s.send(QEvent::MouseButtonRelease, {360, 220});
    EXPECT_FALSE(s.area.dragStart().has_value());
    EXPECT_FALSE(s.session.editor().gestureActive());
    ASSERT_EQ(s.session.editor().undoStack().size(), 1u);
    EXPECT_EQ(s.session.editor().undoStack().front(), start);

    const Placement afterFirst = s.session.editor().placement();
    s.drag({100, 100}, {{-20, 0}});
    ASSERT_EQ(s.session.editor().undoStack().size(), 2u);
    s.session.undo();
    EXPECT_EQ(s.session.editor().placement(), afterFirst);
}

TEST(StageArea, HidingTheStageMidDragEndsTheGesture) {
    AreaRun s;
    s.place(0.5, 0.5);
    s.send(QEvent::MouseButtonPress, {300, 200});
    s.send(QEvent::MouseMove, {320, 200});
    ASSERT_TRUE(s.session.editor().gestureActive());
    s.area.hide();
    EXPECT_FALSE(s.session.editor().gestureActive());
    EXPECT_FALSE(s.area.dragStart().has_value());
    s.area.show();
    s.send(QEvent::MouseMove, {340, 200}); // no button went down on the stage since
    EXPECT_DOUBLE_EQ(s.session.editor().placement().centerX, 0.5 + 20.0 / 636);
}

TEST(StageArea, DragsStartFromTheMarkNotThePointerAndSnap) {
    AreaRun s;
    s.session.editor().setSnap(PlacementEditor::SnapMode::grid); // 5 percent
    s.place(0.5, 0.5);
    s.drag({600, 450}, {{2, 0}});
    // 2 points move the centre 0.003; the grid pulls it back onto the line.
    EXPECT_DOUBLE_EQ(s.session.editor().placement().centerX, 0.5);
    EXPECT_DOUBLE_EQ(s.session.editor().placement().centerY, 0.5);
}

// Whether its header fails or only its pixels, a photo that cannot be read shows the engine's
// sentence whole where the photo would be: no spinner, crop marks or mark, and nothing to drag.
TEST(StageArea, APhotoThatCannotBeReadShowsTheEnginesSentenceInItsPlace) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"b-fake.jpg", "not a photo"},
        {"b-tables.jpg", test::jpegWithTableFault(test::JpegTableFault::undefinedHuffmanOfScan)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AreaRun s({{"a.jpg", 600, 400}, {c.name, 600, 400}});
        std::ofstream(s.run.folder / c.name, std::ios::trunc | std::ios::binary) << c.bytes;
        s.session.jump(1);
        s.run.settle();
        EXPECT_EQ(s.session.editor().displayedPhotoRect(), Rect{});
        EXPECT_FALSE(s.area.markRect().has_value());
        const Placement before = s.session.editor().placement();
        s.drag({300, 200}, {{40, 10}});
        EXPECT_EQ(s.session.editor().placement(), before);

        const design::ErrorLine* problem = s.area.problem();
        EXPECT_FALSE(s.area.spinner()->isVisibleTo(&s.area));
        ASSERT_TRUE(problem->isVisibleTo(&s.area));
        EXPECT_EQ(problem->message(), QStringLiteral("Could not read %1.").arg(c.name));
        EXPECT_EQ(problem->width(), problem->sizeHint().width());
        EXPECT_NEAR(problem->geometry().center().x(), s.area.rect().center().x(), 1);
        EXPECT_NEAR(problem->geometry().center().y(), s.area.rect().center().y(), 1);
        // Only the background shows around it.
        const QImage shot = s.area.grab().toImage();
        const QRgb corner = shot.pixel(0, 0);
        for (int y = 0; y < shot.height(); y += 7) {
            for (int x = 0; x < shot.width(); x += 7) {
                if (!problem->geometry().contains(x, y)) {
                    ASSERT_EQ(shot.pixel(x, y), corner) << x << "," << y;
                }
            }
        }
        // In a narrow stage it wraps, whole, inside the photo's inset.
        s.area.resize(150, 500);
        QApplication::processEvents();
        EXPECT_GT(problem->lineCount(problem->width()), 1);
        EXPECT_EQ(problem->height(), problem->heightForWidth(problem->width()));
        EXPECT_LE(problem->width(), 150 - 2 * 32);

        s.session.jump(0);
        EXPECT_FALSE(problem->isVisibleTo(&s.area));
        EXPECT_TRUE(s.area.spinner()->isVisibleTo(&s.area));
        s.run.settle();
    }
}

TEST(StageArea, AccessibleNameAndPosition) {
    AreaRun s;
    s.place(0.25, 0.75);
    EXPECT_EQ(s.area.accessibleName(), "Photo with mark");
    EXPECT_EQ(s.area.accessibleDescription(), "Mark at 25% across, 75% down");
}

} // namespace
