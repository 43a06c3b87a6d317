#include "screens/ReviewView.h"

#include "design/AF.h"
#include "design/Accessibility.h"
#include "screens/ControlPanel.h"
#include "screens/Layouts.h"
#include "screens/QueueRail.h"
#include "screens/Stage.h"

#include <QAccessible>
#include <QHBoxLayout>

namespace orvane {
ReviewView::ReviewView(Environment& environment, QWidget* parent)
    : QWidget(parent)
    , rail_(new QueueRail(environment))
    , stage_(new Stage(environment))
    , panel_(new ControlPanel(environment)) {
    Accessibility::setRole(this, QAccessible::Pane);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(points(AF::review::sidePadding), points(AF::review::topPadding),
                            points(AF::review::sidePadding), points(AF::review::bottomPadding));
    row->setSpacing(points(AF::review::columnSpacing));
    rail_->setFixedWidth(points(AF::rail::width));
    panel_->setFixedWidth(points(AF::review::panelWidth));
    row->addWidget(rail_);
    row->addWidget(stage_, 1);
    row->addWidget(panel_);
}

} // namespace orvane
