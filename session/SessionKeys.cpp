// The review's keyboard commands: the key table, and the application-wide monitor that feeds it.
#include "session/Session.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace orvane {

struct Session::KeyCommand {
    enum class Kind {
        hold, // taken from the focused control, and nothing done
        back,
        skip,
        nudge,
        stamp,
        opacityDown,
        opacityUp,
        resize,
        cycleColor,
        nextSnapMode,
    };
    Kind kind;
    double dx = 0;
    double dy = 0;
    double percent = 0; // resize: the size's change, in points of percent
};

namespace {

// Ctrl stands for Command (Qt maps Command to Ctrl on macOS); Meta is Control there.
constexpr Qt::KeyboardModifiers commandKey = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers anyModifier =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isAsciiPrintable(int key) {
    return key >= 0x20 && key < 0x7f;
}

// The key's character without modifiers other than Shift, lower-cased. With Command, Option or
// Control held the text may be a control code or another letter, so the key code decides.
QChar characterOf(const KeyPress& press) {
    const bool altered =
        press.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (altered && isAsciiPrintable(press.key)) {
        return QChar(press.key).toLower();
    }
    if (press.text.size() == 1 && press.text.at(0).isPrint()) {
        return press.text.at(0).toLower();
    }
    if (isAsciiPrintable(press.key)) {
        return QChar(press.key).toLower();
    }
    return {};
}

// Turns the application's key events into the session's key table. Claims the review's keys
// at the shortcut-override stage, so that no shortcut of a focused control takes them first.
// A key that the focused control itself claims at that stage (what is typed into a field, the
// arrows of a slider) is left to the control.
class KeyMonitor : public QObject {
public:
    explicit KeyMonitor(Session* session)
        : QObject(session)
        , session_(session) {}

    bool eventFilter(QObject* receiver, QEvent* event) override {
        const auto type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !session_ ||
            asking_) {
            return false;
        }
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const KeyPress press{keyEvent->key(), keyEvent->modifiers(), keyEvent->text(),
                             keyEvent->isAutoRepeat()};
        if (!session_->wouldHandle(press) || claimedBy(receiver, *keyEvent)) {
            return false;
        }
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return session_->handle(press);
    }

private:
    // Asks the receiver, which is where the focus is, as the platform asks it before any
    // shortcut: whether it accepts the key's shortcut override.
    bool claimedBy(QObject* receiver, const QKeyEvent& key) {
        QKeyEvent question(QEvent::ShortcutOverride, key.key(), key.modifiers(),
                           key.nativeScanCode(), key.nativeVirtualKey(), key.nativeModifiers(),
                           key.text(), key.isAutoRepeat(), static_cast<quint16>(key.count()));
        question.ignore();
        asking_ = true;
        QCoreApplication::sendEvent(receiver, &question);
        asking_ = false;
        return question.isAccepted();
    }

    QPointer<Session> session_;
    bool asking_ = false; // the question passes this filter too
};

} // namespace

std::optional<Session::KeyCommand> Session::command(const KeyPress& press) const {
    using Kind = KeyCommand::Kind;
    if (showHelp_) {
        return std::nullopt;
    }
    const bool review = phase_ == Phase::review;
    if (!review && phase_ != Phase::done) {
        return std::nullopt;
    }
    const bool command = press.modifiers & commandKey;
    const double step = (press.modifiers & Qt::ShiftModifier) ? 10 : 1;

    switch (press.key) {
    case Qt::Key_Left:
        if (command) {
            return KeyCommand{Kind::back};
        }
        return review ? std::optional(KeyCommand{Kind::nudge, -step, 0}) : std::nullopt;
    case Qt::Key_Right:
        if (!review) {
            return std::nullopt;
        }
        return command ? KeyCommand{Kind::skip} : KeyCommand{Kind::nudge, step, 0};
    case Qt::Key_Down:
        return review && !command ? std::optional(KeyCommand{Kind::nudge, 0, step}) : std::nullopt;
    case Qt::Key_Up:
        return review && !command ? std::optional(KeyCommand{Kind::nudge, 0, -step}) : std::nullopt;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The keypad flag is not a modifier the user holds.
        if (!review || (press.modifiers & anyModifier)) {
            return std::nullopt;
        }
        // A held Return repeats faster than anyone looks at photos: only a fresh press stamps.
        return KeyCommand{press.autoRepeat ? Kind::hold : Kind::stamp};
    default:
        break;
    }

    const QChar character = characterOf(press);
    // Undo and redo (Ctrl+Z, Ctrl+Shift+Z) belong to the Edit menu alone, which reaches the
    // same history in every state; no other command key is the review's.
    if (command) {
        return std::nullopt;
    }
    if (!review) {
        return std::nullopt;
    }
    switch (character.unicode()) {
    case u'[':
        return KeyCommand{Kind::opacityDown};
    case u']':
        return KeyCommand{Kind::opacityUp};
    // "_" and "+" are what "-" and "=" type with Shift on many layouts: ten points.
    case u'-':
    case u'_':
        return KeyCommand{Kind::resize, 0, 0, -step};
    case u'=':
    case u'+':
        return KeyCommand{Kind::resize, 0, 0, step};
    case u'c':
        return KeyCommand{Kind::cycleColor};
    case u'g':
        return KeyCommand{Kind::nextSnapMode};
    default:
        return std::nullopt;
    }
}

void Session::perform(const KeyCommand& command) {
    using Kind = KeyCommand::Kind;
    switch (command.kind) {
    case Kind::hold:
        break;
    case Kind::back:
        back();
        break;
    case Kind::skip:
        skip();
        break;
    case Kind::nudge:
        editor_->nudge(command.dx, command.dy);
        break;
    case Kind::stamp:
        stampAndAdvance();
        break;
    case Kind::opacityDown:
        editor_->stepOpacity(-0.05);
        break;
    case Kind::opacityUp:
        editor_->stepOpacity(0.05);
        break;
    case Kind::resize:
        editor_->stepSize(command.percent);
        break;
    case Kind::cycleColor:
        editor_->cycleColor();
        break;
    case Kind::nextSnapMode:
        editor_->cycleSnapMode();
        break;
    }
}

bool Session::wouldHandle(const KeyPress& press) const {
    return command(press).has_value();
}

bool Session::handle(const KeyPress& press) {
    const auto found = command(press);
    if (!found) {
        return false;
    }
    perform(*found);
    return true;
}

void Session::installKeyMonitor() {
    if (keyMonitor_) {
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    keyMonitor_ = new KeyMonitor(this); // owned by the session, as a child object
    app->installEventFilter(keyMonitor_);
}

} // namespace orvane
