/*
 * Keeps one application-wide flag that decides whether focus rings show. An event filter on the
 * application object drives it: Tab presses and releases record whether the keyboard is moving
 * focus, each focus arrival sets the flag from its reason, and mouse presses clear it. Widgets
 * call shows() while painting, then paint() or paintRound() to draw the ring. setKeyboardMode
 * repaints the focused widget when the flag flips, so the ring appears or vanishes at once.
 * install() does nothing until the QCoreApplication exists.
 */
#include "design/FocusRing.h"

#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace orvane::design::FocusRing {
namespace {

// Read by shows() and keyboardMode(). It starts false, so no ring shows until focus moves by Tab,
// Shift+Tab or a shortcut.
bool keyboard = false;
// Whether Tab or Shift+Tab is down: focus that moves then moves by the keyboard. Qt also gives
// the Tab reason to focus passed on from a control that went away, as a screen's do.
bool tabbing = false;
// Held as a QPointer, so a pinned widget that is destroyed reads as null and no longer matches in
// shows().
QPointer<QWidget> pinned;

// Sees every event sent to any object in the application. It only observes: it returns false so
// each event still reaches its target.
class Watch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                // A press sets the flag and the matching release clears it, so only focus that
                // moves while Tab is held counts as a keyboard move.
                tabbing = event->type() == QEvent::KeyPress;
            }
            break;
        }
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A popup closing gives focus back where it was, as it was shown.
            if (reason != Qt::PopupFocusReason && watched->isWidgetType()) {
                const bool tabbed =
                    reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
                // Focus with a Tab reason while no Tab key is down turns the rings off, as does
                // any other reason except a shortcut.
                setKeyboardMode((tabbed && tabbing) || reason == Qt::ShortcutFocusReason);
            }
            break;
        }
        // Any press or double click hides the rings, even one that does not move focus.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            setKeyboardMode(false);
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

void install() {
    static bool installed = false;
    // Stops a second filter from being installed. Before the application exists nothing is
    // recorded, so a later call still installs.
    if (installed || !QCoreApplication::instance()) {
        return;
    }
    installed = true;
    // Parented to the application, which owns and deletes it.
    QCoreApplication::instance()->installEventFilter(new Watch(QCoreApplication::instance()));
}

bool keyboardMode() {
    return keyboard;
}

void setKeyboardMode(bool on) {
    // Returns early when nothing changes, so the filter's calls on every focus event cause no
    // repaint.
    if (on == keyboard) {
        return;
    }
    keyboard = on;
    // Only the focused widget can change its answer from shows(), so only it is repainted.
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->update();
    }
}

bool shows(const QWidget& widget) {
    // A pinned widget shows its ring whatever the focus or mode. Only one widget is pinned at a
    // time, and pin(nullptr) clears it.
    return (keyboard && widget.hasFocus()) || pinned == &widget;
}

void pin(QWidget* widget) {
    pinned = widget;
}

QColor color() {
    return Palette::color(Palette::accent);
}

void paint(QPainter& painter, const QRectF& rect, qreal radius) {
    const qreal ring = Metrics::focusRingWidth;
    Shapes::strokeInside(painter, rect, radius, color(), ring);
    // The surface line is drawn on the rectangle inset by the ring's width. Its radius shrinks by
    // the same amount, clamped at 0, so a radius smaller than the ring gives a square inner corner
    // rather than a negative radius.
    Shapes::strokeInside(painter, rect.adjusted(ring, ring, -ring, -ring),
                         std::max<qreal>(0, radius - ring), Palette::color(Palette::surface),
                         Metrics::focusRingGap);
}

void paintRound(QPainter& painter, const QRectF& rect) {
    const qreal ring = Metrics::focusRingWidth;
    const qreal gap = Metrics::focusRingGap;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color(), ring));
    // A pen is centred on its path, so the ellipse is inset by half the ring width to keep the
    // whole accent line inside rect.
    painter.drawEllipse(rect.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    painter.setPen(QPen(Palette::color(Palette::surface), gap));
    // The gap line's centre sits ring + gap/2 in, so it starts where the accent ends. For example,
    // a ring of 2 and a gap of 1 centre it at 2.5, covering 2 to 3.
    const qreal in = ring + gap / 2;
    painter.drawEllipse(rect.adjusted(in, in, -in, -in));
    painter.restore();
}

} // namespace orvane::design::FocusRing
