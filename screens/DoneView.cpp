/*
 * Shows the end-of-run card: how many photos were written of all, where the copies are, writes
 * still running, photos left unwritten, and buttons to go back, start over or open the output
 * folder. refresh() builds a Summary from the review queue with the static summary() and hands it
 * to showSummary(), which only writes widgets. The constructor connects refresh to the queue's
 * count, photo, pending and status signals and runs it once. Rows that can hide are wrapped by
 * spaced(), so hiding the wrapper removes the row and its gap together.
 */
#include "screens/DoneView.h"

#include "design/Accessibility.h"
#include "design/Brand.h"
#include "design/Button.h"
#include "design/Font.h"
#include "design/Label.h"
#include "design/Metrics.h"
#include "design/NumberLabel.h"
#include "design/Palette.h"
#include "design/Panel.h"
#include "design/Shapes.h"
#include "design/Spinner.h"
#include "design/TextLabel.h"
#include "design/WarningRow.h"
#include "platform/Revealer.h"
#include "screens/CardPage.h"
#include "screens/DefaultButton.h"
#include "screens/Environment.h"
#include "screens/HeaderButtons.h"
#include "screens/Layouts.h"
#include "session/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace orvane {
namespace {

// Sizes in points.
constexpr int cardPadding = 36;
constexpr qreal cardRadius = 10;
constexpr int rowSpacing = 24;
constexpr int countSpacing = 2;
constexpr int countGap = 12;
constexpr int countPaddingX = 28;
constexpr int countPaddingY = 20;
constexpr qreal countRadius = 10;
constexpr int pendingSpacing = 8;
constexpr int unwrittenSpacing = 8; // between the title and the list
constexpr int actionSpacing = 10;

// A row of the card with the card's spacing above it, so that a hidden row leaves no gap.
QWidget* spaced(QWidget* content, int top = rowSpacing) {
    auto* box = new QWidget;
    auto* layout = column(box, 0);
    layout->setContentsMargins(0, top, 0, 0);
    layout->addWidget(content);
    return box;
}

// The subtle fill behind the count.
class CountBox : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        // Fills the whole widget with a continuous rounded rectangle, antialiased; the labels laid
        // out inside draw over it.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(design::Shapes::continuousRect(rect(), countRadius),
                         design::Palette::color(design::Palette::subtleFill));
    }
};

QString number(int value) {
    return QString::number(value);
}

} // namespace

DoneView::DoneView(Environment& environment, QWidget* parent)
    : QWidget(parent)
    , queue_(environment.session.queue())
    , revealer_(environment.revealer) {
    card_ = new design::Panel(design::Palette::surface, design::Palette::foreground, cardRadius);
    card_->setFixedWidth(cardWidth);
    auto* inside = column(card_, 0);
    // The bottom padding is shortened by the buttons' lift room, so the card's padding is measured
    // to the button faces.
    inside->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding - buttonLiftRoom);
    inside->addWidget(makeHeader(environment));
    inside->addWidget(spaced(makeCountBox()));
    inside->addWidget(spaced(makeStatus()));
    // The spaced wrapper is kept, so showSummary hides the list together with its gap.
    unwrittenBlock_ = spaced(makeUnwritten());
    inside->addWidget(unwrittenBlock_);
    revealProblem_ = new design::WarningRow(revealProblemText());
    inside->addWidget(spaced(revealProblem_));
    // The warning starts hidden; showRevealProblem toggles its spaced wrapper.
    showRevealProblem(false);
    inside->addWidget(spaced(makeActions(), rowSpacing - buttonLiftRoom));

    placeCard(this, card_, 0);
    design::Accessibility::setRole(this, QAccessible::Pane);

    Session& session = environment.session;
    connect(back_, &QAbstractButton::clicked, &session, &Session::back);
    connect(done_, &QAbstractButton::clicked, &session, &Session::reset);
    connect(reveal_, &QAbstractButton::clicked, this, &DoneView::reveal);
    connect(unwritten_, &UnwrittenList::chosen, &session, &Session::jump);
    // Return and Enter in this window reveal the folder, but only while the button is enabled,
    // that is once no writes are pending.
    makeDefaultButton(reveal_, this);
    for (const auto changed : {&ReviewQueue::writtenCountChanged, &ReviewQueue::photosChanged,
                               &ReviewQueue::pendingWritesChanged, &ReviewQueue::statusesChanged}) {
        connect(&queue_, changed, this, &DoneView::refresh);
    }
    refresh();
}

QString DoneView::revealTitle() {
#ifdef Q_OS_MACOS
    return QStringLiteral("Reveal in Finder");
#else
    return QStringLiteral("Show in File Manager");
#endif
}

QString DoneView::revealProblemText() {
    return QStringLiteral("No file manager could show the folder. Its path above can be selected "
                          "and copied.");
}

QString DoneView::whereSentence(const QString& outputFolder) {
    // An empty folder falls back to a generic phrase; otherwise the path uses the platform's
    // separators, e.g. C:/out becomes C:\out on Windows.
    return QStringLiteral("Stamped copies are in %1.")
        .arg(outputFolder.isEmpty() ? QStringLiteral("the output folder")
                                    : QDir::toNativeSeparators(outputFolder));
}

QWidget* DoneView::makeHeader(Environment& environment) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new design::Brand, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(new HeaderButtons(environment), 0, Qt::AlignVCenter);
    return header;
}

QWidget* DoneView::makeCountBox() {
    auto* box = new CountBox;
    auto* layout = column(box, countSpacing);
    layout->setContentsMargins(countPaddingX, countPaddingY, countPaddingX, countPaddingY);
    layout->addWidget(
        new design::Label(QStringLiteral("Written"), design::Palette::secondaryForeground));

    written_ = new design::NumberLabel({}, design::Font::display(), design::Palette::foreground);
    ofTotal_ =
        new design::NumberLabel({}, design::Font::title(), design::Palette::secondaryForeground);
    // Both numbers on the display number's baseline.
    const int baselineDrop =
        static_cast<int>(std::round(QFontMetricsF(design::Font::display()).ascent() -
                                    QFontMetricsF(design::Font::title()).ascent()));
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(countGap);
    line->addWidget(written_, 0, Qt::AlignTop);
    auto* of = new QVBoxLayout;
    of->setContentsMargins(0, baselineDrop, 0, 0);
    of->addWidget(ofTotal_);
    // The stretch under the number keeps it at the top instead of spreading the column.
    of->addStretch(1);
    line->addLayout(of);
    line->addStretch(1);
    layout->addLayout(line);
    return box;
}

QWidget* DoneView::makeStatus() {
    auto* status = new QWidget;
    auto* layout = column(status, 0);
    where_ = new design::TextLabel({}, design::Font::body(), design::Palette::secondaryForeground);
    where_->setWordWrap(true);
    // The path can be selected and copied, to open it by other means.
    where_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(where_);

    // Spinner and text share one row widget, so showSummary shows or hides them together.
    pending_ = new QWidget;
    auto* row = new QHBoxLayout(pending_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(pendingSpacing);
    spinner_ = new design::Spinner(design::Palette::accent);
    pendingText_ =
        new design::TextLabel({}, design::Font::body(), design::Palette::secondaryForeground);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    row->addWidget(pendingText_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    layout->addWidget(pending_);
    return status;
}

QWidget* DoneView::makeUnwritten() {
    auto* block = new QWidget;
    auto* layout = column(block, unwrittenSpacing);
    layout->addWidget(
        new design::Label(QStringLiteral("Not written"), design::Palette::secondaryForeground), 0,
        Qt::AlignLeft);
    unwritten_ = new UnwrittenList;
    layout->addWidget(unwritten_);
    return block;
}

QWidget* DoneView::makeActions() {
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(actionSpacing);
    back_ = new design::Button(QStringLiteral("Back"), design::ButtonKind::secondary);
    done_ = new design::Button(QStringLiteral("Done"), design::ButtonKind::secondary);
    reveal_ = new design::Button(revealTitle(), design::ButtonKind::primary);
    row->addWidget(back_, 0, Qt::AlignVCenter);
    row->addWidget(done_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(reveal_, 0, Qt::AlignVCenter);
    return actions;
}

void DoneView::reveal() {
    const QString folder = queue_.outputFolder();
    // Nothing happens without a folder or without a revealer.
    if (folder.isEmpty() || !revealer_) {
        return;
    }
    // Cleared before each try, so an earlier failure does not linger over a new attempt.
    showRevealProblem(false);
    // The failure callback can run after the view is gone; the QPointer is then null and the
    // callback does nothing.
    revealer_->reveal(folder, [view = QPointer<DoneView>(this)] {
        if (view) {
            view->showRevealProblem(true);
        }
    });
}

void DoneView::showRevealProblem(bool shown) {
    // Toggles the parent, the spaced wrapper, so the warning's gap goes with it.
    revealProblem_->parentWidget()->setVisible(shown);
}

DoneView::Summary DoneView::summary(const ReviewQueue& queue) {
    const QStringList photos = queue.photos();
    const ReviewQueue::Statuses statuses = queue.statuses();
    QList<UnwrittenPhoto> unwritten;
    // Photos are walked in queue order and each keeps its index i, so an unwritten entry can point
    // back to its place in the queue.
    for (int i = 0; i < photos.size(); ++i) {
        const QString& photo = photos.at(i);
        const auto found = statuses.constFind(photo);
        // A photo with no status entry gets nullopt rather than a default status.
        const auto status = found == statuses.cend()
                                ? std::nullopt
                                : std::optional<ReviewQueue::PhotoStatus>(*found);
        // Stamped photos and photos with a write under way are left out, e.g. photos a, b, c with
        // a stamped and b being written leave only c, at index 2.
        if (status == ReviewQueue::PhotoStatus::stamped || queue.writing(photo)) {
            continue;
        }
        unwritten.append({i, QFileInfo(photo).fileName(), status,
                          UnwrittenList::reason(status, queue.problem(photo))});
    }
    return {
        .written = queue.writtenCount(),
        .total = static_cast<int>(photos.size()),
        .pending = queue.pendingWrites(),
        .outputFolder = queue.outputFolder(),
        .unwritten = unwritten,
    };
}

void DoneView::refresh() {
    showSummary(summary(queue_));
}

void DoneView::showSummary(const Summary& summary) {
    written_->setText(number(summary.written));
    ofTotal_->setText(QStringLiteral("of ") + number(summary.total));

    where_->setText(whereSentence(summary.outputFolder));
    // The sentence and the pending row replace each other: with 2 pending the row reads "Writing
    // the last 2" and the sentence hides; at 0 only the sentence shows.
    where_->setVisible(summary.pending < 1);
    pendingText_->setText(QStringLiteral("Writing the last ") + number(summary.pending));
    pending_->setVisible(summary.pending >= 1);

    unwritten_->setPhotos(summary.unwritten);
    // An empty list hides the whole block, title included.
    unwrittenBlock_->setVisible(!summary.unwritten.isEmpty());

    // Reveal stays disabled while any write is pending, which also keeps Return from triggering
    // it.
    reveal_->setEnabled(summary.pending <= 0);
}

} // namespace orvane
