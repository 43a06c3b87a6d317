/*
 * Holds the single application-wide scheme. setScheme stores a changed scheme, installs a palette
 * built from the tokens, then emits schemeChanged so that custom-painted widgets re-resolve their
 * colours. installPalette does nothing unless a widget application exists.
 */
#include "design/Theme.h"

#include "design/Palette.h"

#include <QApplication>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

namespace orvane::design {

Theme& Theme::instance() {
    // Created on first use; a function-local static is initialised exactly once, even across
    // threads.
    static Theme theme;
    return theme;
}

void Theme::setScheme(ColorScheme scheme) {
    // Setting the same scheme again neither installs a palette nor signals.
    if (scheme == scheme_) {
        return;
    }
    scheme_ = scheme;
    // The palette goes in before the signal, so listeners that read the application palette
    // already see the new colours.
    installPalette();
    Q_EMIT schemeChanged(scheme);
}

void Theme::installPalette() {
    // Core-only applications, or no application at all, have no widget palette to set.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    QApplication::setPalette(palette(scheme_));
    QToolTip::setPalette(palette(scheme_));
    // Repaints even widgets that do not listen for schemeChanged.
    for (QWidget* widget : QApplication::allWidgets()) {
        widget->update();
    }
}

QPalette Theme::palette(ColorScheme scheme) {
    const auto c = [scheme](Token token) { return token.resolved(scheme); };
    QPalette p;
    p.setColor(QPalette::Window, c(Palette::background));
    p.setColor(QPalette::WindowText, c(Palette::foreground));
    p.setColor(QPalette::Base, c(Palette::surface));
    p.setColor(QPalette::AlternateBase, c(Palette::subtleFill));
    p.setColor(QPalette::Text, c(Palette::foreground));
    p.setColor(QPalette::BrightText, c(Palette::surface));
    p.setColor(QPalette::PlaceholderText, c(Palette::hintForeground));
    p.setColor(QPalette::Button, c(Palette::surface));
    p.setColor(QPalette::ButtonText, c(Palette::foreground));
    p.setColor(QPalette::Highlight, c(Palette::accent));
    p.setColor(QPalette::HighlightedText, c(Palette::surface));
    p.setColor(QPalette::ToolTipBase, c(Palette::surface));
    p.setColor(QPalette::ToolTipText, c(Palette::foreground));
    p.setColor(QPalette::Link, c(Palette::accentStrong));
    p.setColor(QPalette::Light, c(Palette::surface));
    p.setColor(QPalette::Midlight, c(Palette::subtleFill));
    p.setColor(QPalette::Mid, c(Palette::rule));
    p.setColor(QPalette::Dark, c(Palette::secondaryForeground));
    p.setColor(QPalette::Shadow, c(Palette::foreground));
    // Roles set without a group apply to every group; only these three text roles get the hint
    // colour when disabled.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, c(Palette::hintForeground));
    }
    return p;
}
} // namespace orvane::design
