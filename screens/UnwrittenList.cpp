/*
 * Shows the photos a run left without a copy as a flat list whose rows are drawn by hand. The
 * private Rows model holds the UnwrittenPhoto values and answers custom roles for name, reason and
 * status. RowDelegate reads those roles to lay out a glyph, a middle-elided name and a
 * right-elided reason in each row. setPhotos swaps the whole list in one model reset, puts the
 * current row back by the photo's place in the run, and sizes the view to its rows. A click and
 * the choosing keys both end in the chosen signal, which carries that place in the run rather than
 * the row number.
 */
#include "screens/UnwrittenList.h"

#include "design/FocusRing.h"
#include "design/Font.h"
#include "design/Palette.h"
#include "design/Shapes.h"
#include "screens/QueueRowDelegate.h"
#include "screens/RailMetrics.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

using namespace rail; // the rows look like the queue's

// The most of a row's room the name takes, so that the reason beside it shows too.
constexpr qreal nameShare = 0.45;

// Only an unmodified Return, Enter or Space chooses; with Shift, Control, Alt or Meta held, the
// key goes to the list's usual handling.
bool chooses(const QKeyEvent& key) {
    constexpr Qt::KeyboardModifiers held =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const int code = key.key();
    return (code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Space) &&
           !(key.modifiers() & held);
}

} // namespace

class UnwrittenList::Rows : public QAbstractListModel {
public:
    // The custom roles start past Qt::UserRole, so they cannot collide with Qt's own roles.
    enum Role { NameRole = Qt::UserRole + 1, ReasonRole, StatusRole };

    using QAbstractListModel::QAbstractListModel;

    // A flat list: only the invisible root has children, one per photo.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(photos.size());
    }

    // Rows are enabled but neither selectable nor editable, in line with the view's NoSelection
    // mode.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // An invalid or out-of-range index gets an empty QVariant instead of reaching photos.at.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
            return {};
        }
        const UnwrittenPhoto& photo = photos.at(index.row());
        switch (role) {
        // Joins name and reason, e.g. "a.jpg, Skipped", so a single string reads out the whole
        // row.
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return photo.name + QStringLiteral(", ") + photo.reason;
        case Qt::ToolTipRole:
        case ReasonRole:
            return photo.reason;
        case NameRole:
            return photo.name;
        case StatusRole:
            // A photo that was passed by has no status; the empty QVariant lets the delegate tell
            // this apart from every real status.
            return photo.status ? QVariant::fromValue(*photo.status) : QVariant();
        default:
            return {};
        }
    }

    // Replaces everything with a reset rather than row inserts and removals, which drops the
    // view's current index; setPhotos restores it afterwards.
    void set(const QList<UnwrittenPhoto>& next) {
        beginResetModel();
        photos = next;
        endResetModel();
    }

    QList<UnwrittenPhoto> photos;
};

// One row: the glyph, the name cut in the middle, and the reason, in red for a failure; a
// subtle face under the pointer and the focus ring on the row the keyboard is at.
class UnwrittenList::RowDelegate : public QAbstractItemDelegate {
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The face leaves rowGap free below it, so the hover fills of neighbouring rows do not
        // touch.
        const QRectF face = QRectF(option.rect).adjusted(0, 0, 0, -rowGap);
        const QRectF content = face.adjusted(rowPaddingX, rowPaddingY, -rowPaddingX, -rowPaddingY);
        const QRectF glyph(content.left(), content.center().y() - glyphSide / 2, glyphSide,
                           glyphSide);
        const QVariant statusValue = index.data(Rows::StatusRole);
        // An invalid variant becomes nullopt again, which decides both the glyph and whether the
        // failure colour is used.
        const auto status = statusValue.isValid()
                                ? std::optional(statusValue.value<ReviewQueue::PhotoStatus>())
                                : std::nullopt;

        const QFont& nameFont = design::Font::ui();
        const QFont& reasonFont = design::Font::meta();
        const QString name = index.data(Rows::NameRole).toString();
        const qreal textLeft = glyph.right() + rowSpacing;
        const qreal room = std::max<qreal>(0, content.right() - textLeft);
        // The name gets its measured width, rounded up, but no more than nameShare of the room.
        // With 300 of room, a 200-wide name is capped at 135 and elided in the middle, and the
        // reason takes what remains after rowSpacing.
        const qreal nameWidth =
            std::min(std::ceil(QFontMetricsF(nameFont).horizontalAdvance(name)), room * nameShare);
        const QRectF nameBox(textLeft, content.top(), nameWidth, content.height());
        // Clamped at zero, so a very narrow row gives an empty box instead of a negative width.
        const QRectF reasonBox(nameBox.right() + rowSpacing, content.top(),
                               std::max<qreal>(0, content.right() - nameBox.right() - rowSpacing),
                               content.height());

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The hover fill is painted first, so the focus ring, the glyph and the text lie over it.
        if (option.state & QStyle::State_MouseOver) {
            painter->fillPath(design::Shapes::continuousRect(face, rowRadius),
                              design::Palette::color(design::Palette::subtleFill));
        }
        if ((option.state & QStyle::State_HasFocus) && option.widget &&
            design::FocusRing::shows(*option.widget)) {
            design::FocusRing::paint(*painter, face, rowRadius);
        }
        QueueRowDelegate::paintGlyph(*painter, glyph, QueueRowDelegate::glyph(status, false));

        painter->setFont(nameFont);
        painter->setPen(design::Palette::color(design::Palette::foreground));
        painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(nameFont).elidedText(name, Qt::ElideMiddle, nameWidth));
        painter->setFont(reasonFont);
        // Comparing the optional with a value gives false when there is no status, so that row
        // takes the secondary colour.
        const bool failed = status == ReviewQueue::PhotoStatus::failed;
        painter->setPen(design::Palette::color(failed ? design::Palette::error
                                                      : design::Palette::secondaryForeground));
        painter->drawText(reasonBox, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(reasonFont)
                              .elidedText(index.data(Rows::ReasonRole).toString(), Qt::ElideRight,
                                          reasonBox.width()));
        painter->restore();
    }

    // No width of its own: the list gives every row its full width.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {0, QueueRowDelegate::itemHeight()};
    }
};

UnwrittenList::UnwrittenList(QWidget* parent)
    : QListView(parent)
    , rows_(new Rows(this)) {
    // The model is parented to the list and is deleted along with it.
    setModel(rows_);
    setItemDelegate(new RowDelegate(this));
    setAccessibleName(QStringLiteral("Not written"));
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Both scroll bars stay off; the list still scrolls by wheel and keys inside the height that
    // setPhotos gives it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Under per-pixel scrolling, one step moves exactly one row.
    verticalScrollBar()->setSingleStep(QueueRowDelegate::itemHeight());
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Hover on the viewport is what makes the delegate see State_MouseOver for the row under the
    // pointer.
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    // An empty list equals the initial rows, so setPhotos returns early for it and the list keeps
    // this zero height.
    setFixedHeight(0); // as tall as its rows
    // Emits the photo's place in the run, not the clicked row number.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        Q_EMIT chosen(rows_->photos.at(index.row()).index);
    });
}

QString UnwrittenList::reason(std::optional<ReviewQueue::PhotoStatus> status,
                              const QString& problem) {
    // A failure shows its own sentence; skipped shows "Skipped"; no status or any other status
    // shows "Not stamped".
    if (status == ReviewQueue::PhotoStatus::failed) {
        return problem;
    }
    return status == ReviewQueue::PhotoStatus::skipped ? QStringLiteral("Skipped")
                                                       : QStringLiteral("Not stamped");
}

const QList<UnwrittenPhoto>& UnwrittenList::photos() const {
    return rows_->photos;
}

void UnwrittenList::setPhotos(const QList<UnwrittenPhoto>& photos) {
    // An unchanged list returns here, which keeps the scroll position and the current row and
    // avoids a reset.
    if (photos == rows_->photos) {
        return;
    }
    const QModelIndex current = currentIndex();
    // The current photo is remembered by its place in the run, because the reset clears the
    // current index and rows may move.
    const int at = current.isValid() ? rows_->photos.at(current.row()).index : -1;
    rows_->set(photos);
    // If the same photo is still listed, its new row becomes current; otherwise the list is left
    // without a current row.
    const auto kept = std::find_if(photos.begin(), photos.end(),
                                   [at](const UnwrittenPhoto& photo) { return photo.index == at; });
    if (kept != photos.end()) {
        setCurrentIndex(rows_->index(static_cast<int>(kept - photos.begin())));
    }
    // Past the most rows shown, half of the next one shows that there are more.
    const auto count = static_cast<int>(photos.size());
    // With mostRowsShown at 5 and 8 photos, shown is 5.5 and the height is ceil(5.5 × itemHeight);
    // with 3 photos it is exactly three rows.
    const qreal shown = count > mostRowsShown ? mostRowsShown + 0.5 : count;
    setFixedHeight(static_cast<int>(std::ceil(shown * QueueRowDelegate::itemHeight())));
}

// ShortcutOverride arrives before the key press. Accepting it keeps a shortcut, such as the
// default button, from taking the key, so keyPressEvent receives it. This happens only while a row
// is current.
bool UnwrittenList::event(QEvent* event) {
    // Return on a row is the row's, not the window's default button's.
    if (event->type() == QEvent::ShortcutOverride && chooses(*static_cast<QKeyEvent*>(event)) &&
        currentIndex().isValid()) {
        event->accept();
        return true;
    }
    return QListView::event(event);
}

void UnwrittenList::keyPressEvent(QKeyEvent* event) {
    // Without a current row, the keys fall through to QListView.
    if (chooses(*event) && currentIndex().isValid()) {
        Q_EMIT chosen(rows_->photos.at(currentIndex().row()).index);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace orvane
