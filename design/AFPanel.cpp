/*
 * Draws a rounded panel by painting the fill itself and leaving the outline to a child Border. The
 * Border covers the whole panel and is kept above every other widget child, so its stroke lands
 * over the content. resizeEvent keeps its geometry matched, and childEvent raises it again
 * whenever another widget child arrives. Border ignores the mouse and focus, so clicks and tabbing
 * reach the content beneath it.
 */
#include "design/AFPanel.h"

#include "design/Accessibility.h"
#include "design/Shapes.h"

#include <QChildEvent>
#include <QPainter>

namespace orvane {

// The outline, a child kept above every other child so that it is drawn over the content.
class AFPanel::Border : public QWidget {
public:
    explicit Border(AFPanel* panel)
        : QWidget(panel)
        , panel_(panel) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        Accessibility::setDecorative(this, QAccessible::Border);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Shapes::strokeInside(painter, rect(), panel_->radius(), AF::color(panel_->border()),
                             AF::lineWidth(painter));
    }

private:
    AFPanel* panel_;
};

AFPanel::AFPanel(Token fill, Token border, qreal radius, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , border_(border)
    , radius_(radius) {
    borderOverlay_ = new Border(this);
    Accessibility::setRole(this, QAccessible::Pane);
}

void AFPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::continuousRect(rect(), radius_), AF::color(fill_));
}

void AFPanel::resizeEvent(QResizeEvent*) {
    borderOverlay_->setGeometry(rect());
    borderOverlay_->raise();
}

void AFPanel::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // The Border's own addition arrives while the constructor is still creating it, before
    // borderOverlay_ is assigned, and these checks skip it.
    if (event->added() && borderOverlay_ && event->child() != borderOverlay_ &&
        event->child()->isWidgetType()) {
        borderOverlay_->raise();
    }
}

} // namespace orvane
