#include "design/Theme.h"

#include "design/Palette.h"

#include <QApplication>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

namespace orvane::design {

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
    p.setColor(QPalette::Window, c(Palette::paper));
    p.setColor(QPalette::WindowText, c(Palette::ink));
    p.setColor(QPalette::Base, c(Palette::paperRaised));
    p.setColor(QPalette::AlternateBase, c(Palette::putty));
    p.setColor(QPalette::Text, c(Palette::ink));
    p.setColor(QPalette::BrightText, c(Palette::paperRaised));
    p.setColor(QPalette::PlaceholderText, c(Palette::text3));
    p.setColor(QPalette::Button, c(Palette::paperRaised));
    p.setColor(QPalette::ButtonText, c(Palette::ink));
    p.setColor(QPalette::Highlight, c(Palette::accent));
    p.setColor(QPalette::HighlightedText, c(Palette::paperRaised));
    p.setColor(QPalette::ToolTipBase, c(Palette::paperRaised));
    p.setColor(QPalette::ToolTipText, c(Palette::ink));
    p.setColor(QPalette::Link, c(Palette::accentDeep));
    p.setColor(QPalette::Light, c(Palette::paperRaised));
    p.setColor(QPalette::Midlight, c(Palette::putty));
    p.setColor(QPalette::Mid, c(Palette::rule));
    p.setColor(QPalette::Dark, c(Palette::muted));
    p.setColor(QPalette::Shadow, c(Palette::ink));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, c(Palette::text3));
    }
    return p;
}
} // namespace orvane::design
