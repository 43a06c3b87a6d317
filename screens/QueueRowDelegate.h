#pragma once

#include "design/Palette.h"
#include "session/ReviewQueue.h"

#include <QAbstractItemDelegate>
#include <QRectF>
#include <QString>
#include <optional>

namespace orvane {

// Paints one queue row: the position, the photo's name cut in the middle, and the status
// glyph; the current row sits on a raised face bordered in the foreground. Every row is the same
// height.
class QueueRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit QueueRowDelegate(QObject* parent = nullptr);

    // Where the parts of a row go inside the item's rectangle, which also holds the gap to
    // the next row below the face.
    struct Geometry {
        QRectF face;   // the rounded face, the whole row without the gap
        QRectF number; // the position's box
        QRectF name;   // the room for the name
        QRectF glyph;  // the status glyph's square
    };
    static Geometry geometry(const QRectF& item);
    // The height of every item: the face and the gap below it.
    static int itemHeight();

    // What marks a status: a symbol by name, or an empty ring when the symbol is empty.
    struct Glyph {
        QString symbol;
        design::Token color;
    };
    static Glyph glyph(std::optional<ReviewQueue::PhotoStatus> status, bool current);
    static void paintGlyph(QPainter& painter, const QRectF& box, const Glyph& glyph);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace orvane
