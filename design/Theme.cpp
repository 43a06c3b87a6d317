#include "design/Theme.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

namespace orvane {

Theme& Theme::instance() {
    static Theme theme;
    return theme;
}

void Theme::setScheme(ColorScheme scheme) {
    if (scheme == scheme_) {
        return;
    }
    scheme_ = scheme;
    installPalette();
    emit schemeChanged(scheme);
}

void Theme::installPalette() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    QApplication::setPalette(palette(scheme_));
    QToolTip::setPalette(palette(scheme_));
    for (QWidget* widget : QApplication::allWidgets()) {
        widget->update();
    }
}

QPalette Theme::palette(ColorScheme scheme) {
    const auto c = [scheme](Token token) { return token.resolved(scheme); };
    QPalette p;
    p.setColor(QPalette::Window, c(AF::paper));
    p.setColor(QPalette::WindowText, c(AF::ink));
    p.setColor(QPalette::Base, c(AF::paperRaised));
    p.setColor(QPalette::AlternateBase, c(AF::putty));
    p.setColor(QPalette::Text, c(AF::ink));
    p.setColor(QPalette::BrightText, c(AF::paperRaised));
    p.setColor(QPalette::PlaceholderText, c(AF::text3));
    p.setColor(QPalette::Button, c(AF::paperRaised));
    p.setColor(QPalette::ButtonText, c(AF::ink));
    p.setColor(QPalette::Highlight, c(AF::accent));
    p.setColor(QPalette::HighlightedText, c(AF::paperRaised));
    p.setColor(QPalette::ToolTipBase, c(AF::paperRaised));
    p.setColor(QPalette::ToolTipText, c(AF::ink));
    p.setColor(QPalette::Link, c(AF::accentDeep));
    p.setColor(QPalette::Light, c(AF::paperRaised));
    p.setColor(QPalette::Midlight, c(AF::putty));
    p.setColor(QPalette::Mid, c(AF::rule));
    p.setColor(QPalette::Dark, c(AF::muted));
    p.setColor(QPalette::Shadow, c(AF::ink));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, c(AF::text3));
    }
    return p;
}

namespace AF {

QColor color(Token token) {
    return token.resolved(Theme::instance().scheme());
}

qreal lineWidthForRatio(std::optional<qreal> devicePixelRatio) {
    if (!devicePixelRatio || *devicePixelRatio >= 2.0) {
        return 1.5;
    }
    return 1.0;
}

qreal lineWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return lineWidthForRatio(screen ? std::optional(screen->devicePixelRatio()) : std::nullopt);
}

qreal lineWidth(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || !engine->paintDevice()) {
        return lineWidth();
    }
    return lineWidthForRatio(engine->paintDevice()->devicePixelRatioF());
}

} // namespace AF
} // namespace orvane
