#pragma once

#include "session/Session.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QStackedLayout;

namespace orvane {

struct Environment;

// The window's content: the background and, over it, the screen of the session's phase. Each
// phase's screen is made by its factory whenever the phase is entered, so a screen starts
// fresh from the session every time.
class ContentView : public QWidget {
    Q_OBJECT

public:
    using Phase = Session::Phase;
    using Factory = std::function<std::unique_ptr<QWidget>(Environment&)>;

    explicit ContentView(Environment& environment, QWidget* parent = nullptr);

    // Replaces the screen made for `phase`; shown the next time the phase is entered, or now.
    void setScreenFactory(Phase phase, Factory factory);
    QWidget* currentScreen() const { return screen_; }

Q_SIGNALS:
    // The content appeared for the first time.
    void firstShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showPhase();

    Environment& environment_;
    QHash<Phase, Factory> factories_;
    QStackedLayout* stack_;
    QWidget* screen_ = nullptr;
    bool shown_ = false;
};

// Until a phase has its real screen: the brand and the phase's name, centred, with the header
// buttons.
std::unique_ptr<QWidget> makePlaceholderScreen(Environment& environment, Session::Phase phase);

} // namespace orvane
