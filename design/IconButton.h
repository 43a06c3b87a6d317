#pragma once

#include "design/HoverFade.h"

#include <QAbstractButton>

namespace orvane::design {

// A round 26-point button showing a symbol: muted at rest; on hover the symbol takes the accent
// and a circle of the subtle fill comes behind it. The circle is the click area; the tooltip
// explains it.
class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    IconButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);
    ~IconButton() override;

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);

    bool hovering() const { return hover_.hovering(); }
    void setHovering(bool hovering, bool animated = true);

    // The symbol's square inside the button.
    QRectF glyphRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void draw(QPainter& painter) const;

    QString symbol_;
    HoverFade hover_;
};

} // namespace orvane::design
