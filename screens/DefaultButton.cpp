/*
 * Gives a button default-button behaviour: Return and Enter shortcuts scoped to the window around
 * `scope`.
 */
#include "screens/DefaultButton.h"

#include <QPushButton>
#include <QShortcut>

namespace orvane {

void makeDefaultButton(QAbstractButton* button, QWidget* scope) {
    // Only a QPushButton has a default flag; other buttons rely on the shortcuts alone.
    if (auto* push = qobject_cast<QPushButton*>(button)) {
        push->setDefault(true);
    }
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), scope);
        shortcut->setContext(Qt::WindowShortcut);
        // No auto-repeat, so a held key clicks once.
        shortcut->setAutoRepeat(false);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled() && button->isVisible()) {
                button->click();
            }
        });
    }
}

} // namespace orvane
