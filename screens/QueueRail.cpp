/*
 * Builds the rail as one column: the top row with the brand and header buttons, the queue header
 * with the photo count, the list taking all spare height, a hairline between equal gaps, and the
 * output block. The list shows a QueueModel painted by a QueueRowDelegate; a row click calls the
 * session's jump and the button calls its reset. When the queue's index changes, follow animates
 * the scroll bar towards centredOffset, and on the first show revealCurrent puts the current row
 * in view without animation. refresh rewrites the count and the output folder's name whenever the
 * photo list or the session's phase changes.
 */
#include "screens/QueueRail.h"

#include "design/Accessibility.h"
#include "design/Brand.h"
#include "design/Button.h"
#include "design/Font.h"
#include "design/Hairline.h"
#include "design/Label.h"
#include "design/LimitedText.h"
#include "design/Palette.h"
#include "design/ReadoutChip.h"
#include "screens/Environment.h"
#include "screens/HeaderButtons.h"
#include "screens/Layouts.h"
#include "screens/QueueModel.h"
#include "screens/QueueRowDelegate.h"
#include "screens/RailMetrics.h"
#include "session/Paths.h"
#include "session/Session.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace orvane {
namespace {

using namespace rail;

// Takes four margins, unlike the spaced row of Layouts.h, and leaves the spacing at the layout's
// default.
QHBoxLayout* row(QWidget* owner, int left, int top, int right, int bottom) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(left, top, right, bottom);
    return layout;
}

// A widget held at the leading edge with the given margins.
QWidget* inset(QWidget* content, int left, int top = 0, int right = 0) {
    auto* box = new QWidget;
    // No stretch, and the alignment keeps the content at its own size at the leading edge.
    row(box, left, top, right, 0)->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return box;
}

} // namespace

QueueRail::QueueRail(Environment& environment, QWidget* parent)
    : QWidget(parent)
    , session_(environment.session)
    , queue_(environment.session.queue()) {
    design::Accessibility::setRole(this, QAccessible::Pane);
    // ReviewView replaces this width with one scaled to the window.
    setFixedWidth(points(rail::width));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeTopRow(environment));
    column->addWidget(makeQueueHeader());
    // Stretch 1: the list takes whatever height the other parts leave.
    column->addWidget(makeList(), 1);
    column->addSpacing(points(hairlineGap));
    column->addWidget(new design::Hairline);
    column->addSpacing(points(hairlineGap));
    column->addWidget(makeOutputBlock());

    follow_ = new QVariantAnimation(this);
    follow_->setDuration(followDurationMs);
    follow_->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step sets the scroll bar directly, so the list eases pixel by pixel.
    connect(follow_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { list_->verticalScrollBar()->setValue(value.toInt()); });

    // The lambda captures the session by reference; with the session as context, the connection
    // ends when it is destroyed.
    Session& session = session_;
    connect(list_, &QAbstractItemView::clicked, &session,
            [&session](const QModelIndex& index) { session.jump(index.row()); });
    connect(openAnother_, &QAbstractButton::clicked, &session, &Session::reset);
    // Connected after makeList, since follow reads list_ and model_.
    connect(&queue_, &ReviewQueue::indexChanged, this, &QueueRail::follow);
    connect(&queue_, &ReviewQueue::photosChanged, this, &QueueRail::refresh);
    connect(&session, &Session::phaseChanged, this, &QueueRail::refresh);
    // Fills the count and folder name before any signal arrives.
    refresh();
}

QueueRail::~QueueRail() = default;

QWidget* QueueRail::makeTopRow(Environment& environment) {
    auto* top = new QWidget;
    auto* layout = row(top, points(sidePadding), points(topPadding), points(sidePadding), 0);
    header_ = new HeaderButtons(environment);
    layout->addWidget(new design::Brand, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(header_, 0, Qt::AlignVCenter);
    return top;
}

QWidget* QueueRail::makeQueueHeader() {
    auto* header = new QWidget;
    auto* layout = row(header, 0, points(headerTop), 0, points(headerBottom));
    // Empty until refresh sets the number.
    count_ = new design::ReadoutChip(QString(), QStringLiteral("photos"));
    layout->addWidget(
        new design::Label(QStringLiteral("Queue"), design::Palette::secondaryForeground), 0,
        Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(count_, 0, Qt::AlignVCenter);
    return header;
}

QWidget* QueueRail::makeList() {
    // Parented to the rail, so it outlives nothing it depends on and the list does not own it.
    model_ = new QueueModel(queue_, this);
    delegate_ = new QueueRowDelegate(this);
    list_ = new QListView;
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    list_->setAccessibleName(QStringLiteral("Queue"));
    // Every row is as tall as the first, so the list lays out and paints only what is in view.
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With both scroll bars off, the list moves only by wheel, touch or the follow animation.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One scroll step is exactly one row.
    list_->verticalScrollBar()->setSingleStep(QueueRowDelegate::itemHeight());
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list follows the queue's position alone, not the view's own current item.
    list_->setAutoScroll(false);
    // The review's keys stay with the session: clicking a row never takes the focus.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    list_->viewport()->setAutoFillBackground(false);
    return list_;
}

QWidget* QueueRail::makeOutputBlock() {
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(points(outputSpacing));
    const int side = points(sidePadding);
    layout->addWidget(
        inset(new design::Label(QStringLiteral("Output"), design::Palette::secondaryForeground),
              side, 0, side));

    output_ = new design::LimitedText(QString(), design::Font::meta(), design::Palette::foreground,
                                      1, Qt::ElideMiddle);
    auto* name = new QWidget;
    row(name, side, 0, side, 0)->addWidget(output_);
    layout->addWidget(name);

    // Shifted past the padding, so that the quiet button's text lines up with the lines above.
    openAnother_ =
        new design::Button(QStringLiteral("Open another folder"), design::ButtonKind::quiet);
    layout->addWidget(
        inset(openAnother_, side - points(outputButtonShift), points(outputButtonTop), side));
    return block;
}

int QueueRail::centredOffset(int row) const {
    const QScrollBar* bar = list_->verticalScrollBar();
    // Invalid when the row does not exist, for example index -1 with no current photo; the offset
    // then stays where it is.
    const QRect item = list_->visualRect(model_->index(row));
    if (!item.isValid()) {
        return bar->value();
    }
    // Centres the face, not the item with its gap below.
    const QRectF face = QueueRowDelegate::geometry(item).face;
    // visualRect is in viewport coordinates; adding the offset gives a content position, valid
    // because scrolling is per pixel.
    const qreal middle = face.center().y() + bar->value();
    // A face middle at 530 in a 400-high viewport gives 330; the clamp keeps the first rows at the
    // top and the last at the bottom.
    const int offset = qRound(middle - list_->viewport()->height() / 2.0);
    return std::clamp(offset, bar->minimum(), bar->maximum());
}

void QueueRail::follow() {
    // Stopping first lets rapid changes start each ease from where the list now is.
    follow_->stop();
    const int from = list_->verticalScrollBar()->value();
    const int to = centredOffset(queue_.index());
    // Already centred: no animation is started.
    if (from == to) {
        return;
    }
    follow_->setStartValue(from);
    follow_->setEndValue(to);
    follow_->start();
}

void QueueRail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show reveals; later shows keep the user's scroll position.
    if (!revealed_) {
        revealed_ = true;
        // After the first layout, when the rows have their places.
        QMetaObject::invokeMethod(this, &QueueRail::revealCurrent, Qt::QueuedConnection);
    }
}

// A rail made on a later photo (back from the summary) would otherwise open at the top with
// the current row out of sight; it is put in view at once, and a list whose current row shows
// stays at its top.
void QueueRail::revealCurrent() {
    const QRect current = list_->visualRect(model_->index(queue_.index()));
    // Nothing to do without a current row, or when its whole rectangle already shows.
    if (!current.isValid() || list_->viewport()->rect().contains(current)) {
        return;
    }
    list_->verticalScrollBar()->setValue(centredOffset(queue_.index()));
}

void QueueRail::refresh() {
    // Counts every photo in the list, whatever its status.
    count_->setValue(QString::number(queue_.photos().size()));
    output_->setText(paths::folderName(queue_.outputFolder()));
}

} // namespace orvane
