/*
 * Flips the stored appearance preference to the opposite of the theme's current scheme on each
 * click, and updates its symbol, tooltip and accessible name whenever the theme's scheme changes.
 */
#include "screens/AppearanceButton.h"

#include "design/Theme.h"
#include "platform/Appearance.h"

namespace orvane {

AppearanceButton::AppearanceButton(AppearancePreference& preference, QWidget* parent)
    : design::IconButton(QString(), QString(), parent)
    , preference_(preference) {
    connect(this, &QAbstractButton::clicked, this, [this] {
        const bool dark = design::Theme::instance().scheme() == design::ColorScheme::dark;
        // Reads the theme, not the stored preference: following a dark system, a click stores
        // "light".
        preference_.store(rawValue(dark ? Appearance::light : Appearance::dark));
    });
    connect(&design::Theme::instance(), &design::Theme::schemeChanged, this,
            &AppearanceButton::showScheme);
    // Sets the first symbol and text; schemeChanged covers only later changes.
    showScheme();
}

void AppearanceButton::showScheme() {
    const bool dark = design::Theme::instance().scheme() == design::ColorScheme::dark;
    setSymbol(dark ? QStringLiteral("sun.max") : QStringLiteral("moon"));
    const QString help =
        dark ? QStringLiteral("Switch to light") : QStringLiteral("Switch to dark");
    setToolTip(help);
    setAccessibleName(help);
}

} // namespace orvane
