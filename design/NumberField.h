#pragma once

#include "design/ReadoutChip.h"

#include <optional>

class QKeyEvent;

namespace orvane::design {

// A readout chip whose number can be typed over. A click or Tab puts the keyboard in it with the
// number selected; Return, Tab or a click anywhere else enters what was typed, and Escape puts
// the number back and lets go of the keyboard. Up and Down ask for a step. It only reads the
// number: its owner bounds it, applies it and shows the outcome with setValue.
class NumberField : public ReadoutChip {
    Q_OBJECT

public:
    NumberField(const QString& value, const QString& unit, QWidget* parent = nullptr);

    // The text in the value's part: what is being typed, otherwise the value.
    QString shownText() const { return draft_.value_or(value()); }
    bool isTyping() const { return draft_.has_value(); }
    // The whole text is selected, so that typing replaces it.
    bool isAllSelected() const { return allSelected_; }
    int caret() const;

    // The most characters that can be typed.
    static constexpr int maximumLength = 8;
    // The number a typed text stands for: decimal, with a point or a comma, surrounding spaces
    // and a trailing percent sign allowed. None for anything else, infinities and NaN included.
    static std::optional<double> parse(const QString& text);
    // The next whole number `steps` away from `value`, in the steps' direction.
    static double stepped(double value, int steps);
    // Whether a focused field takes this key before the window's shortcuts and keys do.
    static bool takes(const QKeyEvent& event);

Q_SIGNALS:
    // A number was typed and entered; it may be out of bounds, and may equal the value.
    void valueEntered(double value);
    // Up or Down: one step, ten with Shift.
    void stepRequested(int steps);
    // Escape: the value is back, and the field lets go of the keyboard after this.
    void escaped();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void draw(QPainter& painter) const override;
    qreal valueTextWidth() const override;
    void drawValue(QPainter& painter, QPointF origin) const override;

private:
    void enter();
    void escape();
    void type(const QString& text);
    void erase(bool forward);
    void setDraft(const QString& text, int caret);
    void moveCaret(int to);
    void selectAll();
    int caretAt(qreal x) const;

    std::optional<QString> draft_; // none: the value is shown
    int caret_ = 0;
    bool allSelected_ = false;
    bool pressGaveFocus_ = false; // the press that focused it selects all and places no caret
};

} // namespace orvane::design
