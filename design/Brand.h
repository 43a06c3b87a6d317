#pragma once

#include <QWidget>

namespace orvane::design {

// The brand lockup: the logo at 26 points and the name "Orvane" beside it.
class Brand : public QWidget {
    Q_OBJECT

public:
    explicit Brand(QWidget* parent = nullptr);

    static QString name() { return QStringLiteral("Orvane"); }

    // The logo's square and the name's baseline start in a lockup of the given height.
    struct Geometry {
        QRectF mark;
        QPointF nameOrigin;
    };
    Geometry geometry() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvane::design
