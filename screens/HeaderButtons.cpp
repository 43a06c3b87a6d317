/*
 * Lays out the help and appearance buttons side by side as a fixed-size toolbar row. The
 * appearance button is given the environment's preference, and a help click asks the session to
 * show the help card.
 */
#include "screens/HeaderButtons.h"

#include "design/Accessibility.h"
#include "design/IconButton.h"
#include "screens/AppearanceButton.h"
#include "screens/Environment.h"
#include "session/Session.h"

#include <QHBoxLayout>

namespace orvane {
namespace {

constexpr qreal buttonSpacing = 4; // points

} // namespace

HeaderButtons::HeaderButtons(Environment& environment, QWidget* parent)
    : QWidget(parent)
    , help_(new design::IconButton(QStringLiteral("questionmark"),
                                   QStringLiteral("How Orvane works")))
    , appearance_(new AppearanceButton(environment.appearance)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The 4-point spacing is truncated to whole pixels.
    row->setSpacing(static_cast<int>(buttonSpacing));
    row->addWidget(help_, 0, Qt::AlignVCenter);
    row->addWidget(appearance_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    design::Accessibility::setRole(this, QAccessible::ToolBar);
    Session& session = environment.session;
    // The lambda holds the session by reference, so the session must outlive this widget.
    connect(help_, &QAbstractButton::clicked, this, [&session] { session.setShowHelp(true); });
}

} // namespace orvane
