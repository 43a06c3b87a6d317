/*
 * Turns a ReadoutChip into an editable field. While it has focus, keys build a draft string that
 * is shown in place of the value, with either a caret or the whole text selected, and the chip
 * widens to fit the draft. The draft is parsed and emitted through valueEntered only on Return, a
 * step key or losing focus; Escape drops it. The value itself is never changed here. On focus the
 * field installs an application-wide event filter, and removes it on leaving, so that a press on
 * any other widget takes the focus away. Keys that takes() accepts are claimed ahead of window
 * shortcuts.
 */
#include "design/NumberField.h"

#include "design/Accessibility.h"
#include "design/FocusRing.h"
#include "design/Font.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvane::design {
namespace {

bool printable(const QString& text) {
    // Empty text, as from a bare modifier key, does not count as printable, so takes() lets such
    // keys pass on.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

bool isEditCommand(const QKeyEvent& event) {
    // These sequences carry Control or Meta, so takes() checks them before it turns away those
    // modifiers.
    return event.matches(QKeySequence::SelectAll) || event.matches(QKeySequence::Copy) ||
           event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Paste);
}

} // namespace

NumberField::NumberField(const QString& value, const QString& unit, QWidget* parent)
    : ReadoutChip(value, unit, parent) {
    Accessibility::setRole(this, QAccessible::EditableText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
}

int NumberField::caret() const {
    // Clamped because the shown text can shrink under a stored caret, for instance when enter()
    // drops a longer draft.
    return std::clamp(caret_, 0, static_cast<int>(shownText().size()));
}

std::optional<double> NumberField::parse(const QString& text) {
    QString number = text.trimmed();
    // "12 %" becomes "12" before parsing.
    if (number.endsWith(u'%')) {
        number.chop(1);
        number = number.trimmed();
    }
    // A comma reads as a decimal point: "1,5" gives 1.5, and "1,000" becomes "1.000", which gives
    // 1.
    number.replace(u',', u'.');
    bool ok = false;
    // The C locale keeps the result independent of the user's locale settings.
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

double NumberField::stepped(double value, int steps) {
    if (steps == 0) {
        return value;
    }
    // A value a hair off a whole number is read as the number it shows.
    constexpr double slack = 1e-6;
    // Up by 1 from 2.5 gives floor(2.5) + 1 = 3. From 3.0000001 it gives 4, because the slack
    // reads that value as 3. Down by 1 from 2.5 gives ceil(2.5) - 1 = 2.
    const double from = steps > 0 ? std::floor(value + slack) : std::ceil(value - slack);
    return from + steps;
}

bool NumberField::takes(const QKeyEvent& event) {
    if (isEditCommand(event)) {
        return true;
    }
    // Any other Control or Meta combination is left for shortcuts.
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        return false;
    }
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        // Any other key that yields printable text is typed, Shift or Alt included; Tab yields no
        // printable text and is passed on.
        return printable(event.text());
    }
}

// ---- Keys

bool NumberField::event(QEvent* event) {
    // Claimed before any shortcut, so that what is typed here is never taken for a command.
    if (event->type() == QEvent::ShortcutOverride && takes(*static_cast<QKeyEvent*>(event))) {
        // Accepting the ShortcutOverride makes Qt deliver the key to this widget as a KeyPress
        // instead of firing a shortcut.
        event->accept();
        return true;
    }
    return ReadoutChip::event(event);
}

void NumberField::keyPressEvent(QKeyEvent* event) {
    // Keys that are not taken, such as Tab, go to the base class so focus can move on.
    if (!takes(*event)) {
        ReadoutChip::keyPressEvent(event);
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto length = static_cast<int>(shownText().size());
    const int steps = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        clipboard->setText(shownText());
    } else if (event->matches(QKeySequence::Cut)) {
        clipboard->setText(shownText());
        // Cut copies the whole shown text, whatever the selection, and leaves an empty draft.
        setDraft({}, 0);
    } else if (event->matches(QKeySequence::Paste)) {
        // Only the first line of the clipboard text is typed.
        type(clipboard->text().section(u'\n', 0, 0));
    } else {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            enter();
            // Selecting all after entering makes the next key replace the entered text.
            selectAll();
            break;
        case Qt::Key_Escape:
            escape();
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // The draft is entered before the step, so the owner has the typed number to step
            // from.
            enter();
            Q_EMIT stepRequested(event->key() == Qt::Key_Up ? steps : -steps);
            selectAll();
            break;
        case Qt::Key_Left:
            // With the whole text selected, Left collapses the selection to the start and Right to
            // the end.
            moveCaret(allSelected_ ? 0 : caret() - 1);
            break;
        case Qt::Key_Right:
            moveCaret(allSelected_ ? length : caret() + 1);
            break;
        case Qt::Key_Home:
            moveCaret(0);
            break;
        case Qt::Key_End:
            moveCaret(length);
            break;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            erase(event->key() == Qt::Key_Delete);
            break;
        default:
            type(event->text());
            break;
        }
    }
    event->accept();
}

// ---- Mouse and focus

void NumberField::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        ReadoutChip::mousePressEvent(event);
        return;
    }
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    } else if (!pressGaveFocus_) {
        moveCaret(caretAt(event->position().x()));
    }
    // Cleared so that later presses place the caret.
    pressGaveFocus_ = false;
    event->accept();
}

void NumberField::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click selects the whole text, not one word.
    selectAll();
    event->accept();
}

void NumberField::focusInEvent(QFocusEvent* event) {
    ReadoutChip::focusInEvent(event);
    pressGaveFocus_ = event->reason() == Qt::MouseFocusReason;
    // Focus going to or coming back from a popup keeps the draft and the selection as they were.
    if (event->reason() != Qt::PopupFocusReason) {
        draft_.reset();
        updateGeometry();
        selectAll();
    }
    // A press anywhere else leaves the field, also on what takes no focus of its own.
    QCoreApplication::instance()->installEventFilter(this);
    update();
}

void NumberField::focusOutEvent(QFocusEvent* event) {
    ReadoutChip::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) {
        QCoreApplication::instance()->removeEventFilter(this);
        allSelected_ = false;
        // Leaving by Tab or by a click elsewhere enters the draft.
        enter();
    }
    update();
}

bool NumberField::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && hasFocus()) {
        auto* target = qobject_cast<QWidget*>(watched);
        // Presses on the field itself or on its children leave the focus where it is.
        if (target && target != this && !isAncestorOf(target)) {
            clearFocus();
        }
    }
    // Returns false so the press still reaches its target.
    return false;
}

// ---- Editing

void NumberField::enter() {
    if (!draft_) {
        return;
    }
    // The draft is copied and cleared before the signal, so a handler that calls setValue finds no
    // draft in the way.
    const QString typed = *draft_;
    draft_.reset();
    updateGeometry();
    update();
    // Text equal to the value emits nothing, even though it would parse.
    if (typed == value()) {
        return;
    }
    // Anything that is not a number leaves the value as it was.
    if (const auto number = parse(typed)) {
        Q_EMIT valueEntered(*number);
    }
}

void NumberField::escape() {
    draft_.reset();
    allSelected_ = false;
    updateGeometry();
    update();
    Q_EMIT escaped();
    // escaped is emitted while the field still has focus; the focusOutEvent that clearFocus then
    // sends finds no draft and enters nothing.
    if (hasFocus()) {
        clearFocus();
    }
}

void NumberField::type(const QString& text) {
    QString clean;
    for (const QChar c : text) {
        // Control characters such as tabs and newlines are dropped.
        if (c.isPrint()) {
            clean += c;
        }
    }
    // With the whole text selected, typing replaces it: the base is empty and the insert goes at
    // 0.
    const QString base = allSelected_ ? QString() : shownText();
    const int at = allSelected_ ? 0 : caret();
    // Typing is cut to the room left under maximumLength: with a base of "1234567", pasting "89"
    // inserts only "8". A base already 8 or more leaves no room at all.
    clean.truncate(std::max(0, maximumLength - static_cast<int>(base.size())));
    if (clean.isEmpty()) {
        return;
    }
    setDraft(base.left(at) + clean + base.mid(at), at + static_cast<int>(clean.size()));
}

void NumberField::erase(bool forward) {
    if (allSelected_) {
        setDraft({}, 0);
        return;
    }
    const QString text = shownText();
    const int at = caret();
    // Delete at the end or Backspace at the start does nothing and starts no draft.
    if (forward && at < text.size()) {
        setDraft(text.left(at) + text.mid(at + 1), at);
    } else if (!forward && at > 0) {
        setDraft(text.left(at - 1) + text.mid(at), at - 1);
    }
}

void NumberField::setDraft(const QString& text, int caret) {
    draft_ = text;
    caret_ = caret;
    allSelected_ = false;
    // The chip's width follows the draft through valueTextWidth, so the layout is redone on each
    // edit.
    updateGeometry();
    update();
}

void NumberField::moveCaret(int to) {
    caret_ = std::clamp(to, 0, static_cast<int>(shownText().size()));
    allSelected_ = false;
    update();
}

void NumberField::selectAll() {
    caret_ = static_cast<int>(shownText().size());
    allSelected_ = true;
    update();
}

int NumberField::caretAt(qreal x) const {
    const QString text = shownText();
    int nearest = 0;
    // Each prefix width gives a candidate caret position measured from the value's left padding.
    // The nearest one wins, and on a tie the earlier one is kept.
    qreal distance = std::abs(x - Metrics::chipValuePaddingX);
    for (int i = 1; i <= text.size(); ++i) {
        const qreal at =
            Metrics::chipValuePaddingX + TabularText::width(Font::readout(), text.left(i));
        if (std::abs(x - at) < distance) {
            distance = std::abs(x - at);
            nearest = i;
        }
    }
    return nearest;
}

// ---- Drawing

qreal NumberField::valueTextWidth() const {
    // As wide as the value at least, so that clearing the text does not shrink the chip.
    return std::max(ReadoutChip::valueTextWidth(),
                    TabularText::width(Font::readout(), shownText()));
}

void NumberField::draw(QPainter& painter) const {
    ReadoutChip::draw(painter);
    // A field shows its focus however it came, as its caret does: in the accent.
    if (hasFocus()) {
        Shapes::strokeInside(painter, rect(), Metrics::chipRadius, FocusRing::color(),
                             Metrics::focusRingWidth);
    }
}

void NumberField::drawValue(QPainter& painter, QPointF origin) const {
    const QFont& font = Font::readout();
    const QFontMetricsF metrics(font);
    const QString text = shownText();
    const bool focused = hasFocus();
    const qreal top = origin.y() - metrics.ascent();
    const qreal height = metrics.ascent() + metrics.descent();
    // Nothing is highlighted when the text is empty; the caret is drawn instead.
    const bool selection = focused && allSelected_ && !text.isEmpty();
    if (selection) {
        painter.fillRect(QRectF(origin.x(), top, TabularText::width(font, text), height),
                         Palette::color(Palette::accent));
    }
    // Selected text is drawn in the surface colour over the accent fill.
    painter.setPen(Palette::color(selection ? Palette::surface : Palette::foreground));
    TabularText::draw(painter, origin, font, text);
    if (focused && !selection) {
        const qreal line = Metrics::lineWidth(painter);
        // The caret is one line width wide and centred on the boundary before character caret().
        const qreal x = origin.x() + TabularText::width(font, text.left(caret()));
        painter.fillRect(QRectF(x - line / 2, top, line, height),
                         Palette::color(Palette::foreground));
    }
}

} // namespace orvane::design
