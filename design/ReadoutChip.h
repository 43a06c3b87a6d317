#pragma once

#include <QWidget>

namespace orvane::design {

// A bordered pill: the value on the left, a rule, and the unit in small capitals on the subtle
// fill.
class ReadoutChip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)

public:
    ReadoutChip(const QString& value, const QString& unit, QWidget* parent = nullptr);

    QString value() const { return value_; }
    QString unit() const { return unit_; }
    void setValue(const QString& value);
    void setUnit(const QString& unit);
    // The chip in words: the value and its unit.
    QString text() const;

    struct Geometry {
        QRectF value;     // the value's part, padding included
        QRectF separator; // the rule between the parts
        QRectF unit;      // the unit's part on the subtle fill, padding included
    };
    Geometry geometry(qreal lineWidth) const;

    static const QFont& unitFont(); // Font::label tracked by 1 point

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The whole chip, drawn as one layer.
    virtual void draw(QPainter& painter) const;
    // The width the value's part gives its text.
    virtual qreal valueTextWidth() const;
    // The value's text, its baseline's left end at `origin`.
    virtual void drawValue(QPainter& painter, QPointF origin) const;

private:
    QString value_;
    QString unit_;
};

} // namespace orvane::design
