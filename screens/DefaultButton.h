#pragma once

class QAbstractButton;
class QWidget;

namespace orvane {

// Makes `button` the default of the window `scope` sits in: Return and Enter click it from
// anywhere in that window while `scope` is shown, and do nothing while the button is disabled.
// Outside dialogs Qt gives default buttons no key of their own, hence the shortcuts.
void makeDefaultButton(QAbstractButton* button, QWidget* scope);

} // namespace orvane
