#pragma once

#include <QAccessible>

class QWidget;

namespace orvane::design::Accessibility {

// Lets assistive tools read the look's controls: the segmented control as a group of radio
// buttons, and every widget given a role below with that role and its name. The platform's
// own widgets (buttons, sliders, text fields, labels) keep their interfaces. Once per process;
// later calls do nothing.
void install();

// The role tools see for a widget that draws itself. Its name is its accessibleName or, when
// that is empty, its "text" property, so that text the widget shows is what tools read; an
// editable text's "text" is its value instead, and its owner names it. Set first thing in the
// constructor: the interface is made once, when first asked for, and even setting the
// accessible name asks for it.
void setRole(QWidget* widget, QAccessible::Role role);

// For a widget that only decorates, such as a rule, a frame or a symbol beside words that
// say the same: tools may pass over it.
void setDecorative(QWidget* widget, QAccessible::Role role);
bool isDecorative(const QWidget* widget);

// Tells tools that what the widget shows, and so its name, has changed.
void textChanged(QWidget* widget);

} // namespace orvane::design::Accessibility
