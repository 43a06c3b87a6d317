// libvips comes first: GLib names a member "signals", which Qt defines as a keyword.
#include "support/ReviewFixture.h"

#include "design/Button.h"
#include "design/LimitedText.h"
#include "design/Palette.h"
#include "design/ReadoutChip.h"
#include "screens/QueueModel.h"
#include "screens/QueueRail.h"
#include "screens/QueueRowDelegate.h"
#include "session/Session.h"

#include <QApplication>
#include <QFileInfo>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

using namespace orvane;
using namespace orvane::design;
using Status = ReviewQueue::PhotoStatus;

namespace {

// Photos named by a printf pattern with their 1-based position: "IMG_%04d.jpg".
std::vector<test::PhotoSpec> numbered(int count, const char* pattern = "IMG_%04d.jpg") {
    std::vector<test::PhotoSpec> photos;
    for (int i = 1; i <= count; ++i) {
        char name[64];
        // The buffer is 64 bytes, and snprintf cuts longer names to fit. The number passed is
        // 1-based.
        std::snprintf(name, sizeof name, pattern, i);
        photos.push_back({name});
    }
    return photos;
}

// Indexes the rail's own model, so the tests read exactly what the rail's view reads.
QModelIndex row(const QueueRail& rail, int i) {
    return rail.model()->index(i);
}

// Reads one role from every row, in row order, as strings.
QStringList column(const QueueRail& rail, int role) {
    QStringList values;
    for (int i = 0; i < rail.model()->rowCount(); ++i) {
        values << row(rail, i).data(role).toString();
    }
    return values;
}

std::optional<Status> statusAt(const QueueRail& rail, int i) {
    // A row with no outcome yet returns an invalid variant, which becomes nullopt rather than a
    // default status.
    const QVariant value = row(rail, i).data(QueueModel::StatusRole);
    return value.isValid() ? std::optional(value.value<Status>()) : std::nullopt;
}

// The rows named by every dataChanged report caught so far.
std::set<int> reportedRows(QSignalSpy& spy) {
    // Each dataChanged report carries a first and last index, and every row in between is
    // collected.
    std::set<int> rows;
    for (const auto& report : spy) {
        const auto first = report.at(0).value<QModelIndex>().row();
        const auto last = report.at(1).value<QModelIndex>().row();
        for (int i = first; i <= last; ++i) {
            rows.insert(i);
        }
    }
    // The spy is emptied, so the next call sees only the reports made after this one.
    spy.clear();
    return rows;
}

// The rail on screen at its width and a given height.
void show(QueueRail& rail, int height) {
    // Only the height is changed; the rail keeps its own fixed width.
    rail.resize(rail.width(), height);
    rail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rail));
}

void waitForScroll(const QueueRail& rail) {
    // The scroll animation is polled every 10 ms for up to 3 seconds, and the test fails if it is
    // still running after that.
    for (int waited = 0;
         rail.followAnimation()->state() == QAbstractAnimation::Running && waited < 3000;
         waited += 10) {
        QTest::qWait(10);
    }
    ASSERT_NE(rail.followAnimation()->state(), QAbstractAnimation::Running);
}

void click(QueueRail& rail, int i) {
    const QRect item = rail.list()->visualRect(row(rail, i));
    // A row outside the visible viewport cannot be clicked, so its geometry and the viewport size
    // are printed if this fails.
    ASSERT_TRUE(rail.list()->viewport()->rect().contains(item.center()))
        << item.x() << "," << item.y() << " " << item.width() << "x" << item.height() << " in "
        << rail.list()->viewport()->width() << "x" << rail.list()->viewport()->height();
    QTest::mouseClick(rail.list()->viewport(), Qt::LeftButton, {}, item.center());
}

// The face's middle relative to the middle of the visible part of the list.
qreal offCentre(const QueueRail& rail, int i) {
    // The check measures the face from the delegate's layout of the row, not the row itself, and 0
    // means the face is vertically centred in the viewport.
    const QRectF face = QueueRowDelegate::geometry(rail.list()->visualRect(row(rail, i))).face;
    return face.center().y() - rail.list()->viewport()->height() / 2.0;
}

// Remembers which rows were painted.
class CountingDelegate : public QueueRowDelegate {
public:
    // Records each painted row, then draws it normally; the set is mutable because paint is const.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painted.insert(index.row());
        QueueRowDelegate::paint(painter, option, index);
    }
    mutable std::set<int> painted;
};

} // namespace

// Numbers are 1-based and padded to two digits, names drop their extension, and the count chip
// shows the total.
TEST(QueueRail, ListsEveryPhotoWithItsNumberAndCount) {
    test::ReviewRun run(numbered(12));
    QueueRail rail(*run.environment);

    QStringList expected;
    for (int i = 1; i <= 12; ++i) {
        expected << QString::asprintf("%02d", i);
    }
    EXPECT_EQ(column(rail, QueueModel::NumberRole), expected);
    EXPECT_EQ(column(rail, QueueModel::NameRole).first(), "IMG_0001");
    EXPECT_EQ(rail.countChip()->value(), "12");
    // The unit is compared upper-cased, so only its letters matter.
    EXPECT_EQ(rail.countChip()->unit().toUpper(), "PHOTOS");
    EXPECT_EQ(rail.width(), 236);
    EXPECT_EQ(rail.list()->accessibleName(), "Queue");
}

TEST(QueueRail, NumbersGrowPastTwoDigitsInAFixedBox) {
    const struct {
        int row;
        const char* number;
    } cases[] = {{0, "01"}, {8, "09"}, {98, "99"}, {99, "100"}, {4999, "5000"}};
    for (const auto& c : cases) {
        // Numbers are 1-based with at least two digits, so row 99 becomes "100" and row 4999
        // becomes "5000".
        EXPECT_EQ(QueueModel::number(c.row), c.number) << c.row;
    }
    const auto geometry = QueueRowDelegate::geometry(QRectF(0, 0, 236, 40));
    // The number box stays 20 pixels wide however many digits it holds, and the name keeps a gap
    // of at least 6 pixels before the glyph.
    EXPECT_EQ(geometry.number.width(), 20);
    EXPECT_GE(geometry.glyph.left() - geometry.name.right(), 6);

    // With 101 photos the model itself must use the same numbering.
    test::ReviewRun run(numbered(101));
    QueueRail rail(*run.environment);
    EXPECT_EQ(row(rail, 100).data(QueueModel::NumberRole), "101");
    EXPECT_EQ(row(rail, 9).data(QueueModel::NumberRole), "10");
}

TEST(QueueRail, NamesLoseOnlyTheirLastExtension) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/p/IMG_0001.HEIC", "IMG_0001"}, {"/p/a.b.c.jpg", "a.b.c"}, {"/p/plain", "plain"},
        {"/p/.hidden.jpg", ".hidden"},    {"/p/.jpg", ".jpg"},       {"/p/x y.tiff", "x y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QueueModel::displayName(c.path), c.name) << c.path;
    }

    test::ReviewRun run({{"a.b.c.jpg"}, {"IMG_0001.HEIC"}});
    QueueRail rail(*run.environment);
    EXPECT_EQ(column(rail, QueueModel::NameRole), QStringList({"a.b.c", "IMG_0001"}));
}

// A row with a status gets the same glyph whether or not it is current. A row with no status has
// no symbol and is drawn in the accent color when current, or the rule color otherwise.
TEST(QueueRail, GlyphsFollowStatusAndCurrentRow) {
    const struct {
        std::optional<Status> status;
        bool current;
        const char* symbol;
        Token color;
    } cases[] = {
        {Status::stamped, false, "checkmark.circle.fill", Palette::foreground},
        {Status::stamped, true, "checkmark.circle.fill", Palette::foreground},
        {Status::skipped, false, "arrow.right.circle", Palette::secondaryForeground},
        {Status::skipped, true, "arrow.right.circle", Palette::secondaryForeground},
        {Status::failed, false, "exclamationmark.triangle.fill", Palette::error},
        {Status::failed, true, "exclamationmark.triangle.fill", Palette::error},
        {std::nullopt, true, "", Palette::accent},
        {std::nullopt, false, "", Palette::rule},
    };
    for (const auto& c : cases) {
        const auto glyph = QueueRowDelegate::glyph(c.status, c.current);
        EXPECT_EQ(glyph.symbol, c.symbol);
        // Only the light variant of each color is compared.
        EXPECT_EQ(glyph.color.light, c.color.light) << c.symbol << " current " << c.current;
    }
}

TEST(QueueRail, RowsShowOutcomesOnceWritesFinish) {
    test::ReviewRun run(numbered(4));
    Session& session = *run.session;
    QueueRail rail(*run.environment);
    // The spies record row updates and full resets, so the test can show that status changes
    // arrive as row updates.
    QSignalSpy changed(rail.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(rail.model(), &QAbstractItemModel::modelReset);

    session.stampAndAdvance();
    // Stamping moves the current row, so both rows are reported at once. The stamped status waits
    // for the write to finish.
    EXPECT_EQ(reportedRows(changed), std::set<int>({0, 1})) << "the current row moved";
    EXPECT_TRUE(row(rail, 1).data(QueueModel::CurrentRole).toBool());
    EXPECT_FALSE(row(rail, 0).data(QueueModel::CurrentRole).toBool());
    EXPECT_EQ(statusAt(rail, 0), std::nullopt) << "not written yet";
    run.settle();
    EXPECT_EQ(statusAt(rail, 0), Status::stamped);
    // The finished write reports only its own row.
    EXPECT_EQ(reportedRows(changed), std::set<int>({0}));

    // A skip writes nothing, so its status appears immediately, together with the move to the next
    // row.
    session.skip(); // photo 2
    EXPECT_EQ(statusAt(rail, 1), Status::skipped);
    EXPECT_EQ(reportedRows(changed), std::set<int>({1, 2}));

    // Stamping outranks skipping in either order: a later stamp replaces the arrow, and a later
    // skip leaves the check mark.
    session.jump(1); // skipped, then stamped: the check mark replaces the arrow
    run.settle();
    session.stampAndAdvance();
    run.settle();
    EXPECT_EQ(statusAt(rail, 1), Status::stamped);

    session.jump(0); // stamped, then skipped: keeps its check mark
    session.skip();
    EXPECT_EQ(statusAt(rail, 0), Status::stamped);
    EXPECT_EQ(statusAt(rail, 2), std::nullopt);
    // None of these changes reset the model.
    EXPECT_EQ(resets.count(), 0);

    // The accessible text names both the photo and its status, and the display text marks the
    // current row.
    const QString text = row(rail, 0).data(Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(text.contains("IMG_0001") && text.contains("stamped")) << text.toStdString();
    EXPECT_TRUE(row(rail, 1).data(Qt::DisplayRole).toString().contains("current"));
}

// A photo that cannot be read, and one whose copy could not be written, even over an earlier
// one: each row shows the failure, with the sentence as its tooltip.
TEST(QueueRail, RowsShowFailuresWithTheirSentence) {
    test::ReviewRun run(numbered(3));
    Session& session = *run.session;
    QueueRail rail(*run.environment);
    // IMG_0003.jpg is overwritten with text, so loading it fails.
    std::ofstream(run.folder / "IMG_0003.jpg", std::ios::trunc) << "not a photo";
    session.stampAndAdvance();
    run.settle();
    ASSERT_EQ(statusAt(rail, 0), Status::stamped);
    // A stamped row has no tooltip at all.
    EXPECT_FALSE(row(rail, 0).data(Qt::ToolTipRole).isValid());

    session.jump(2);
    run.settle();
    EXPECT_EQ(statusAt(rail, 2), Status::failed);
    EXPECT_EQ(row(rail, 2).data(Qt::ToolTipRole).toString(), "Could not read IMG_0003.jpg.");
    EXPECT_TRUE(row(rail, 2).data(Qt::AccessibleTextRole).toString().contains("failed"));

    // A file where the output folder should be makes the next write fail.
    const std::filesystem::path output = session.queue().outputFolder().toStdString();
    std::filesystem::remove_all(output);
    std::ofstream(output) << "in the way";
    // Row 0 already has a stamp, so this failed write shows that a failure replaces an earlier
    // success.
    session.jump(0);
    run.settle();
    session.stampAndAdvance();
    run.settle();
    ASSERT_FALSE(session.queue().errorMessage().isEmpty());
    EXPECT_EQ(statusAt(rail, 0), Status::failed);
    // The tooltip is the queue's error message without the leading file name.
    EXPECT_EQ(QStringLiteral("IMG_0001.jpg: ") + row(rail, 0).data(Qt::ToolTipRole).toString(),
              session.queue().errorMessage());
}

TEST(QueueRail, ClickingARowJumpsToIt) {
    test::ReviewRun run(numbered(6));
    Session& session = *run.session;
    QueueRail rail(*run.environment);
    show(rail, 600);

    click(rail, 3);
    EXPECT_EQ(session.queue().index(), 3);
    // Clicking must not move focus to the list, or the list would take the review's key presses.
    EXPECT_NE(QApplication::focusWidget(), rail.list())
        << "the review's keys stay with the session";

    // The current row too: the photo is loaded again.
    const int generation = session.queue().previewGeneration();
    click(rail, 3);
    EXPECT_EQ(session.queue().index(), 3);
    EXPECT_EQ(session.queue().previewGeneration(), generation + 1);
    run.settle();
}

TEST(QueueRail, FollowsTheCurrentPhotoToTheMiddle) {
    test::ReviewRun run(numbered(40));
    Session& session = *run.session;
    // Jumping before the rail exists must not scroll it; the scroll offset starts at 0.
    session.jump(5); // before the rail is shown: it still starts at the top
    QueueRail rail(*run.environment);
    show(rail, 520);
    QScrollBar* bar = rail.list()->verticalScrollBar();
    // With 40 rows in 520 pixels the list has to scroll, otherwise centring would prove nothing.
    ASSERT_GT(bar->maximum(), 0) << "the list must scroll for this test";
    EXPECT_EQ(bar->value(), 0);

    session.jump(20);
    // Later jumps scroll with an animation, which is waited out before the row's position is
    // measured.
    EXPECT_EQ(rail.followAnimation()->state(), QAbstractAnimation::Running);
    waitForScroll(rail);
    EXPECT_NEAR(offCentre(rail, 20), 0, 1);

    run.settle();
    session.stampAndAdvance(); // 21
    waitForScroll(rail);
    EXPECT_NEAR(offCentre(rail, 21), 0, 1);

    // As far as the ends allow.
    session.jump(39);
    waitForScroll(rail);
    EXPECT_EQ(bar->value(), bar->maximum());
    session.jump(1);
    waitForScroll(rail);
    EXPECT_EQ(bar->value(), 0);
    run.settle();
}

// A rail opened on a later photo places its row in the middle at once, with no animation.
TEST(QueueRail, OpensOnALaterPhotoWithItsRowInView) {
    test::ReviewRun run(numbered(40));
    run.session->jump(30); // as when coming back from the summary
    QueueRail rail(*run.environment);
    show(rail, 520);
    QCoreApplication::processEvents();
    EXPECT_NE(rail.followAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_NEAR(offCentre(rail, 30), 0, 1);
    run.settle();
}

TEST(QueueRail, ShowsTheOutputFolderAndOpensAnotherWithWritesPending) {
    test::ReviewRun run(numbered(3));
    Session& session = *run.session;
    QueueRail rail(*run.environment);
    EXPECT_EQ(rail.outputName()->text(), "Trip watermarked");
    // The label shows only the output folder's own name, not its path.
    EXPECT_EQ(rail.outputName()->text(), QFileInfo(session.queue().outputFolder()).fileName());

    session.stampAndAdvance();
    ASSERT_EQ(session.queue().pendingWrites(), 1);
    // Opening another folder while a write is pending returns to setup and empties the rail. The
    // pending write still finishes and counts as written.
    rail.openAnotherButton()->click();
    EXPECT_EQ(session.phase(), Session::Phase::setup);
    EXPECT_EQ(rail.model()->rowCount(), 0);
    run.settle();
    EXPECT_EQ(session.queue().pendingWrites(), 0);
    EXPECT_EQ(session.queue().writtenCount(), 1);
}

TEST(QueueRail, ALongRunPaintsOnlyTheRowsInView) {
    test::ReviewRun run(numbered(5000));
    Session& session = *run.session;
    ASSERT_EQ(session.queue().photos().size(), 5000);
    // Locals are destroyed in reverse order, so the delegate declared before the rail outlives it.
    CountingDelegate counting; // outlives the rail that paints with it
    QueueRail rail(*run.environment);
    rail.list()->setItemDelegate(&counting);
    show(rail, 700);

    const QStyleOptionViewItem option;
    // The first and last rows report the same size, so the list can lay out 5000 rows without
    // measuring each one.
    EXPECT_EQ(counting.sizeHint(option, row(rail, 0)), counting.sizeHint(option, row(rail, 4999)));
    // Two rows are added to the rows that fit, to allow for rows only partly in view at the top
    // and bottom.
    const int inView = rail.list()->viewport()->height() / QueueRowDelegate::itemHeight() + 2;
    ASSERT_FALSE(counting.painted.empty());
    EXPECT_LE(static_cast<int>(counting.painted.size()), inView);
    // The highest painted row lies within the first screen, so nothing further down was drawn.
    EXPECT_LT(*counting.painted.rbegin(), inView);

    session.jump(4999);
    waitForScroll(rail);
    // The set is cleared before a synchronous repaint, so it then holds only the rows visible at
    // the end of the list.
    counting.painted.clear();
    rail.list()->viewport()->repaint();
    const QScrollBar* bar = rail.list()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(counting.painted.count(4999));
    EXPECT_LE(static_cast<int>(counting.painted.size()), inView);
    // Every painted row lies within one screen of the last row.
    EXPECT_GE(*counting.painted.begin(), 4999 - inView);
    run.settle();
}
