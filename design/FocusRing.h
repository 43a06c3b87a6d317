#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace orvane::design {

// Where keyboard focus is, shown only while the user moves it with the keyboard: focus reached
// by Tab, Shift+Tab or a shortcut shows its ring; a press of the mouse, or focus that arrives
// any other way (a new screen, the window coming to the front), hides it again.
namespace FocusRing {

// Watches focus and the mouse for the whole application. Once, after the application exists.
void install();

// Whether focus rings show now, and setting it by hand (for still renders and tests); a change
// repaints the control that has focus.
bool keyboardMode();
void setKeyboardMode(bool on);

// Whether `widget` draws its ring now: it has focus and the focus came from the keyboard.
bool shows(const QWidget& widget);
// Makes `widget` draw its ring whatever the focus, for still renders of a window never shown.
void pin(QWidget* widget);

// The ring's colour in the appearance in effect.
QColor color();

// The ring round a continuous rounded rectangle, inside its edge: the accent, and inside it a
// line of the surface colour, so the ring stands apart from any fill in either appearance.
void paint(QPainter& painter, const QRectF& rect, qreal radius);
// The same round a circle inscribed in `rect`.
void paintRound(QPainter& painter, const QRectF& rect);

} // namespace FocusRing
} // namespace orvane::design
