#pragma once

#include "design/ButtonStyle.h"
#include "design/HoverFade.h"

#include <QPushButton>
#include <optional>

namespace orvane::design {

// The look's push button, drawn in its kind's ButtonStyle: a filled or outlined rounded
// rectangle, or a quiet text link.
// Hovering changes its colours, lifts it (primary, secondary) or underlines it (quiet), easing
// over 0.15 s; disabled it is drawn at 0.4 opacity. The whole rectangle takes clicks.
class Button : public QPushButton {
    Q_OBJECT

public:
    Button(const QString& title, ButtonKind kind, bool fullWidth = false,
           QWidget* parent = nullptr);
    ~Button() override;

    ButtonKind kind() const { return style_.kind; }
    bool fullWidth() const { return fullWidth_; }

    // A small-caps hint at the trailing edge, such as the key that does the same.
    void setAccessoryText(const QString& text);
    QString accessoryText() const { return accessory_; }

    bool hovering() const { return hover_.hovering(); }
    // What the pointer entering or leaving does; without animation it jumps to the end state.
    void setHovering(bool hovering, bool animated = true);

    // Where the face is drawn in a button of this size: lifted by `lift` (0 to 1 of the full
    // lift). The rest of the rectangle leaves room for the lift and still takes clicks.
    QRectF faceRect(qreal lift) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void draw(QPainter& painter) const;
    QSizeF faceSize() const;

    ButtonStyle style_;
    bool fullWidth_;
    QString accessory_;
    HoverFade hover_;
};

} // namespace orvane::design
