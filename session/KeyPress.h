#pragma once

#include <QString>
#include <Qt>

namespace orvane {

// One key-down as the session's key table sees it: the Qt key code, the modifiers, the text
// the key produced, and whether it is a repeat of a key held down. Built from a QKeyEvent by the
// key monitor, or directly by tests.
struct KeyPress {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
    bool autoRepeat = false;
};

} // namespace orvane
