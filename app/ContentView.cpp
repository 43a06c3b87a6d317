#include "app/ContentView.h"

#include "design/Brand.h"
#include "design/Label.h"
#include "design/Palette.h"
#include "screens/DoneView.h"
#include "screens/Environment.h"
#include "screens/HeaderButtons.h"
#include "screens/ReviewView.h"
#include "screens/SetupView.h"

#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {

ContentView::ContentView(Environment& environment, QWidget* parent)
    : QWidget(parent)
    , environment_(environment)
    , stack_(new QStackedLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    factories_.insert(Phase::setup, [](Environment& environment) {
        return std::unique_ptr<QWidget>(std::make_unique<SetupView>(environment));
    });
    factories_.insert(Phase::review, [](Environment& environment) {
        return std::unique_ptr<QWidget>(std::make_unique<ReviewView>(environment));
    });
    factories_.insert(Phase::done, [](Environment& environment) {
        return std::unique_ptr<QWidget>(std::make_unique<DoneView>(environment));
    });
    // The factories are registered before this call and before the first showPhase, because
    // showPhase looks up and calls the factory of whatever phase is current.
    connect(&environment_.session, &Session::phaseChanged, this, &ContentView::showPhase);
    showPhase();
}

void ContentView::setScreenFactory(Phase phase, Factory factory) {
    factories_.insert(phase, std::move(factory));
    if (phase == environment_.session.phase()) {
        showPhase();
    }
}

void ContentView::showPhase() {
    // The new screen is added and made current before the old one is removed, so the stack always
    // has a screen to show.
    std::unique_ptr<QWidget> next = factories_.value(environment_.session.phase())(environment_);
    QWidget* old = screen_;
    // The stacked layout reparents the screen to this widget, which then owns it, so the
    // unique_ptr gives it up.
    screen_ = next.release();
    stack_->addWidget(screen_);
    stack_->setCurrentWidget(screen_);
    if (old) {
        stack_->removeWidget(old);
        // Deletion waits for the event loop rather than happening now, so the old screen outlives
        // the call that replaced it.
        old->deleteLater();
    }
}

void ContentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), design::Palette::color(design::Palette::background));
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // shown_ makes firstShown fire on the first show only. Later hides and shows do not emit it
    // again.
    if (!shown_) {
        shown_ = true;
        Q_EMIT firstShown();
    }
}

namespace {

// This gives the label text for a phase. done and any value not matched above both fall through to
// the final return.
QString phaseName(Session::Phase phase) {
    switch (phase) {
    case Session::Phase::setup:
        return QStringLiteral("Setup");
    case Session::Phase::review:
        return QStringLiteral("Review");
    case Session::Phase::done:
        break;
    }
    return QStringLiteral("Done");
}

} // namespace

std::unique_ptr<QWidget> makePlaceholderScreen(Environment& environment, Session::Phase phase) {
    auto screen = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(screen.get());
    layout->setContentsMargins(32, 32, 32, 32);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(new HeaderButtons(environment));
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addWidget(new design::Brand, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addWidget(new design::Label(phaseName(phase), design::Palette::secondaryForeground), 0,
                      Qt::AlignHCenter);
    layout->addStretch(1);
    return screen;
}

} // namespace orvane
