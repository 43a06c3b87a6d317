#pragma once

#include <QString>
#include <Qt>

namespace orvane {

// One key-down as the session's key table sees it: the Qt key code, the modifiers and the
// text the key produced. Built from a QKeyEvent by the key monitor, or directly by tests.
struct KeyPress {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
};

} // namespace orvane
