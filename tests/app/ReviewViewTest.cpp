// libvips comes first: GLib names a member "signals", which Qt defines as a keyword.
#include "support/ReviewFixture.h"

#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/Updater.h"
#include "design/Button.h"
#include "design/Label.h"
#include "design/NumberField.h"
#include "design/ReadoutChip.h"
#include "screens/ControlPanel.h"
#include "screens/DoneView.h"
#include "screens/QueueModel.h"
#include "screens/QueueRail.h"
#include "screens/ReviewView.h"
#include "screens/Stage.h"
#include "screens/StageArea.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The whole window on a run in review, shown, with its key monitor installed.
struct ReviewWindow {
    // `run` is constructed before `window` because members are built in declaration order and the
    // window takes run's environment. The updater is declared before the window for the same
    // reason.
    explicit ReviewWindow(const std::vector<test::PhotoSpec>& photos)
        : run(photos)
        , window(*run.environment, updater) {
        window.resize(MainWindow::defaultSize);
        window.show();
        // Waits for exposure and runs pending events, so the review screen has its final geometry
        // before any test reads it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
    }
    // The body runs before the members are destroyed, so the run is settled while the window still
    // exists.
    ~ReviewWindow() { run.settle(); }

    ReviewView* review() const {
        // Null when the current screen is not a ReviewView; the tests assert against that.
        return qobject_cast<ReviewView*>(window.content()->currentScreen());
    }
    Session& session() const { return *run.session; }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&window, key, modifiers);
        // Runs events after the key so the columns have updated before the next check.
        QApplication::processEvents();
    }

    test::ReviewRun run;
    Updater updater;
    MainWindow window;
};

// Reads one role of the rail's queue row, e.g. CurrentRole or StatusRole of photo `row`.
QVariant rowData(const ReviewView& view, int row, int role) {
    const QueueModel* model = view.rail()->model();
    return model->data(model->index(row), role);
}

} // namespace

TEST(ReviewView, LaysOutTheThreeColumns) {
    ReviewWindow shell({{"a.jpg", 600, 400}});
    ReviewView* view = shell.review();
    ASSERT_NE(view, nullptr);
    const QRect rail = view->rail()->geometry();
    const QRect stage = view->stage()->geometry();
    const QRect panel = view->panel()->geometry();
    EXPECT_EQ(rail.left(), 16);
    EXPECT_EQ(rail.width(), 236);
    // QRect::right() is left + width − 1, hence the +1 before each 16-point gap.
    EXPECT_EQ(stage.left(), rail.right() + 1 + 16);
    EXPECT_EQ(panel.left(), stage.right() + 1 + 16);
    EXPECT_EQ(panel.width(), 300);
    EXPECT_EQ(view->width() - panel.right() - 1, 16);
    for (const QRect& column : {rail, stage, panel}) {
        EXPECT_EQ(column.top(), 8);
        EXPECT_EQ(view->height() - column.bottom() - 1, 12);
    }
}

// The rail takes a tenth of the window's width beyond the default, or gives it back, between
// its least and its most; the stage takes the rest.
TEST(ReviewView, TheRailWidensWithTheWindowBetweenItsLeastAndMost) {
    ReviewWindow shell({{"a.jpg", 600, 400}});
    ReviewView* view = shell.review();
    ASSERT_NE(view, nullptr);
    const struct {
        int width;
        int rail;
    } cases[] = {{1000, 200}, {1180, 218}, {1360, 236}, {1600, 260}, {1800, 280}, {2600, 280}};
    for (const auto& c : cases) {
        shell.window.resize(c.width, 900);
        QApplication::processEvents();
        ASSERT_EQ(view->width(), c.width);
        EXPECT_EQ(view->rail()->width(), c.rail) << c.width;
        EXPECT_EQ(view->stage()->geometry().left(), 16 + c.rail + 16) << c.width;
    }
}

TEST(ReviewView, KeyboardStampingUpdatesAllThreeColumns) {
    ReviewWindow shell({{"a.jpg", 600, 400}, {"b.jpg", 400, 600}, {"c.jpg", 600, 400}});
    Session& session = shell.session();
    ReviewView* view = shell.review();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->stage()->plate()->text(), "Plate 01");
    EXPECT_FALSE(view->panel()->backButton()->isEnabled());

    // An arrow moves the drawn mark by one point on screen.
    const std::optional<QRectF> before = view->stage()->area()->markRect();
    // markRect is optional: a mark must be drawn before the arrow's move can be measured.
    ASSERT_TRUE(before);
    shell.key(Qt::Key_Right);
    const std::optional<QRectF> after = view->stage()->area()->markRect();
    ASSERT_TRUE(after);
    EXPECT_NEAR(after->center().x() - before->center().x(), 1.0, 0.01);
    // The X chip shows the placement's centerX as a percentage with one decimal, e.g. 0.5 reads
    // "50.0".
    EXPECT_EQ(view->panel()->xChip()->value(),
              QString::asprintf("%.1f", session.editor().placement().centerX * 100));

    // Return stamps the first photo and moves the queue to index 1. The plate, the rail's current
    // row and the back button all follow that index.
    shell.key(Qt::Key_Return);
    EXPECT_EQ(session.queue().index(), 1);
    EXPECT_EQ(view->stage()->plate()->text(), "Plate 02");
    EXPECT_TRUE(rowData(*view, 1, QueueModel::CurrentRole).toBool());
    EXPECT_FALSE(rowData(*view, 0, QueueModel::CurrentRole).toBool());
    EXPECT_TRUE(view->panel()->backButton()->isEnabled());

    // The stamped status and the written count are read only after settle(), once the write has
    // reported back.
    shell.run.settle();
    EXPECT_EQ(rowData(*view, 0, QueueModel::StatusRole).value<ReviewQueue::PhotoStatus>(),
              ReviewQueue::PhotoStatus::stamped);
    EXPECT_EQ(view->panel()->writtenChip()->value(), "1");

    // Ctrl+Right skips, Ctrl+Left comes back to the skipped photo.
    shell.key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(view->stage()->plate()->text(), "Plate 03");
    EXPECT_EQ(rowData(*view, 1, QueueModel::StatusRole).value<ReviewQueue::PhotoStatus>(),
              ReviewQueue::PhotoStatus::skipped);
    shell.key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(view->stage()->plate()->text(), "Plate 02");

    // Return stamps a photo once the stage shows it.
    shell.run.settle();
    // Stamping b again, then c, ends the run. Photo b counts as written after its skip, so three
    // copies result.
    shell.key(Qt::Key_Return);
    shell.run.settle();
    shell.key(Qt::Key_Return);
    // Finishing the last photo switches the window to the done screen.
    EXPECT_EQ(session.phase(), Session::Phase::done);
    EXPECT_NE(qobject_cast<DoneView*>(shell.window.content()->currentScreen()), nullptr);
    shell.run.settle();
    EXPECT_EQ(session.queue().writtenCount(), 3);
}
