#include "screens/HeaderButtons.h"

#include "design/AF.h"
#include "design/Accessibility.h"
#include "design/IconButton.h"
#include "screens/AppearanceButton.h"
#include "screens/Environment.h"
#include "session/Session.h"

#include <QHBoxLayout>

namespace orvane {

HeaderButtons::HeaderButtons(Environment& environment, QWidget* parent)
    : QWidget(parent)
    , help_(new IconButton(QStringLiteral("questionmark"), QStringLiteral("How Orvane works")))
    , appearance_(new AppearanceButton(environment.appearance)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(AF::size::headerButtonSpacing));
    row->addWidget(help_, 0, Qt::AlignVCenter);
    row->addWidget(appearance_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setRole(this, QAccessible::ToolBar);
    Session& session = environment.session;
    connect(help_, &QAbstractButton::clicked, this, [&session] { session.setShowHelp(true); });
}

} // namespace orvane
