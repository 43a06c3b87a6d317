#pragma once

#include <QStringList>

class QWidget;

namespace orvane::test {

// What an assistive tool would miss under `root` (itself included), one line per widget:
// every shown widget that is neither decorative nor a plain layout box needs a role other than
// none or client and, unless it only holds others (a pane, a tool bar, a scroll area), a name.
// The parts of a widget that are not widgets themselves, such as the segments of a segmented
// control, are checked the same way.
QStringList accessibilityGaps(QWidget* root);

} // namespace orvane::test
