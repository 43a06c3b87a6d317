#include "screens/AppearanceButton.h"

#include "design/Theme.h"
#include "platform/Appearance.h"

namespace orvane {

AppearanceButton::AppearanceButton(AppearancePreference& preference, QWidget* parent)
    : IconButton(QString(), QString(), parent)
    , preference_(preference) {
    connect(this, &QAbstractButton::clicked, this, [this] {
        const bool dark = Theme::instance().scheme() == ColorScheme::dark;
        preference_.store(rawValue(dark ? Appearance::light : Appearance::dark));
    });
    connect(&Theme::instance(), &Theme::schemeChanged, this, &AppearanceButton::showScheme);
    showScheme();
}

void AppearanceButton::showScheme() {
    const bool dark = Theme::instance().scheme() == ColorScheme::dark;
    setSymbol(dark ? QStringLiteral("sun.max") : QStringLiteral("moon"));
    const QString help =
        dark ? QStringLiteral("Switch to light") : QStringLiteral("Switch to dark");
    setToolTip(help);
    setAccessibleName(help);
}

} // namespace orvane
