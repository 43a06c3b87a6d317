#pragma once

#include "design/Palette.h"

#include <QObject>

class QPalette;

namespace orvane::design {

// The appearance in effect for the whole application. The shell decides it; every control
// resolves its colours from it when it paints, so a change repaints everything in the other
// palette without rebuilding a widget.
class Theme : public QObject {
    Q_OBJECT

public:
    static Theme& instance();

    ColorScheme scheme() const { return scheme_; }
    // Also gives the application a matching palette, so that the platform's own pieces (menus,
    // tooltips, sliders, text fields, scroll bars) follow, and repaints every widget.
    void setScheme(ColorScheme scheme);

    // Installs the palette of the current scheme, whether or not it changed.
    void installPalette();

    // The platform palette built from the tokens in one appearance.
    static QPalette palette(ColorScheme scheme);

Q_SIGNALS:
    void schemeChanged(ColorScheme scheme);

private:
    Theme() = default;
    ColorScheme scheme_ = ColorScheme::light;
};

} // namespace orvane::design
