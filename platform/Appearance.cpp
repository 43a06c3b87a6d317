/*
 * Maps each Appearance to its stored text and menu label, and keeps the theme's colour scheme
 * following the stored choice. AppearancePreference reads and writes that choice in the settings
 * store and reapplies the scheme when built, after each store and whenever SystemAppearance
 * signals a change.
 */
#include "platform/Appearance.h"

#include "design/Theme.h"
#include "platform/SystemAppearance.h"

#include <QSettings>

namespace orvane {

// Dark, and any value outside the enum, reaches the return after the switch and gives "dark".
QString rawValue(Appearance appearance) {
    switch (appearance) {
    case Appearance::system:
        return QStringLiteral("system");
    case Appearance::light:
        return QStringLiteral("light");
    case Appearance::dark:
        break;
    }
    return QStringLiteral("dark");
}

// Matching is exact, so "Light" or " light" gives nullopt.
std::optional<Appearance> appearanceFromRaw(const QString& raw) {
    for (const Appearance a : allAppearances) {
        if (rawValue(a) == raw) {
            return a;
        }
    }
    return std::nullopt;
}

QString menuLabel(Appearance appearance) {
    switch (appearance) {
    case Appearance::system:
        return QStringLiteral("Match System");
    case Appearance::light:
        return QStringLiteral("Light");
    case Appearance::dark:
        break;
    }
    return QStringLiteral("Dark");
}

AppearancePreference::AppearancePreference(QSettings& store, SystemAppearance& system,
                                           QObject* parent)
    : QObject(parent)
    , store_(store)
    , system_(system) {
    connect(&system_, &SystemAppearance::changed, this, &AppearancePreference::apply);
    apply();
}

QString AppearancePreference::stored() const {
    const QVariant value = store_.value(QString::fromLatin1(key));
    // A missing key reads as "system"; unknown stored text, such as "blue", is returned as it is.
    return value.isValid() ? value.toString() : rawValue(Appearance::system);
}

void AppearancePreference::store(const QString& raw) {
    store_.setValue(QString::fromLatin1(key), raw);
    Q_EMIT storedChanged(raw);
    apply();
}

design::ColorScheme AppearancePreference::effective() const {
    const QString raw = stored();
    if (raw == rawValue(Appearance::light)) {
        return design::ColorScheme::light;
    }
    if (raw == rawValue(Appearance::dark)) {
        return design::ColorScheme::dark;
    }
    // Reached for "system" and for any unrecognised stored text.
    return system_.scheme();
}

void AppearancePreference::apply() {
    design::Theme::instance().setScheme(effective());
}

} // namespace orvane
