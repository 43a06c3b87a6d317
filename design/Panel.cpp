/*
 * Paints a rounded fill behind the panel's content and keeps a separate outline child stacked over
 * that content. The outline covers the whole panel and ignores the mouse and focus. It reads the
 * panel's radius and border token each time it paints. resizeEvent and childEvent keep it the
 * panel's size and on top of later children.
 */
#include "design/Panel.h"

#include "design/Accessibility.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QChildEvent>
#include <QPainter>

namespace orvane::design {

// The outline, a child kept above every other child so that it is drawn over the content.
class Panel::Border : public QWidget {
public:
    explicit Border(Panel* panel)
        : QWidget(panel)
        , panel_(panel) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        Accessibility::setDecorative(this, QAccessible::Border);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Shapes::strokeInside(painter, rect(), panel_->radius(), Palette::color(panel_->border()),
                             Metrics::lineWidth(painter));
    }

private:
    Panel* panel_;
};

Panel::Panel(Token fill, Token border, qreal radius, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , border_(border)
    , radius_(radius) {
    borderOverlay_ = new Border(this);
    Accessibility::setRole(this, QAccessible::Pane);
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::continuousRect(rect(), radius_), Palette::color(fill_));
}

void Panel::resizeEvent(QResizeEvent*) {
    // The overlay must match the panel exactly for its stroke to sit inside the panel's edge.
    borderOverlay_->setGeometry(rect());
    borderOverlay_->raise();
}

void Panel::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // borderOverlay_ is still null while the overlay itself is being created and parented, so that
    // first insertion is skipped. Non-widget children have no stacking order to fix.
    if (event->added() && borderOverlay_ && event->child() != borderOverlay_ &&
        event->child()->isWidgetType()) {
        borderOverlay_->raise();
    }
}

} // namespace orvane::design
