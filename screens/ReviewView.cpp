#include "screens/ReviewView.h"

#include "design/Accessibility.h"
#include "screens/ControlPanel.h"
#include "screens/Layouts.h"
#include "screens/QueueRail.h"
#include "screens/RailMetrics.h"
#include "screens/Stage.h"
#include "screens/StageArea.h"
#include "screens/WindowMetrics.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QResizeEvent>

namespace orvane {
namespace {

// The review screen's three columns, in points.
namespace review {
constexpr qreal panelWidth = 300;
constexpr qreal columnSpacing = 16;
constexpr qreal sidePadding = 16;
constexpr qreal topPadding = 8;
constexpr qreal bottomPadding = 12;
} // namespace review

} // namespace

ReviewView::ReviewView(Environment& environment, QWidget* parent)
    : QWidget(parent)
    , rail_(new QueueRail(environment))
    , stage_(new Stage(environment))
    , panel_(new ControlPanel(environment)) {
    design::Accessibility::setRole(this, QAccessible::Pane);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(points(review::sidePadding), points(review::topPadding),
                            points(review::sidePadding), points(review::bottomPadding));
    row->setSpacing(points(review::columnSpacing));
    rail_->setFixedWidth(rail::widthIn(window::defaultContent.width()));
    panel_->setFixedWidth(points(review::panelWidth));
    row->addWidget(rail_);
    row->addWidget(stage_, 1);
    row->addWidget(panel_);
    connect(panel_, &ControlPanel::escaped, this, &ReviewView::focusStage);
}

void ReviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Otherwise the screen before hands it to the first control in the tab order, whose keys
    // (a slider's arrows, a field's Return) would shadow the review's.
    if (!isAncestorOf(QApplication::focusWidget())) {
        focusStage();
    }
}

void ReviewView::focusStage() {
    stage_->area()->setFocus(Qt::OtherFocusReason);
}

void ReviewView::resizeEvent(QResizeEvent* event) {
    // Before the layout places the columns in the new width.
    rail_->setFixedWidth(rail::widthIn(width()));
    if (layout()) {
        layout()->activate();
    }
    QWidget::resizeEvent(event);
}

} // namespace orvane
