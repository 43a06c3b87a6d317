#pragma once

#include <QString>

namespace orvane::design {

// Tooltips in the look's small text that wrap at a readable width instead of running on as
// one line across the screen. Widgets keep their plain tooltip text (assistive tools read it);
// only what is shown is wrapped.
namespace ToolTips {

// Shows every widget's tooltip wrapped, for the whole application. Once, after the
// application exists.
void install();

// The tooltip as shown: rich text, which the platform's tooltip wraps.
QString wrapped(const QString& text);

} // namespace ToolTips
} // namespace orvane::design
