#pragma once

#include "design/Palette.h"

#include <QObject>
#include <QVariant>
#include <optional>

#if ORVANE_HAVE_DBUS
#include <QDBusVariant>
#endif

namespace orvane {

// The desktop's light or dark preference, followed live. On freedesktop desktops it comes from
// the settings portal; without one, from whether the platform's palette was dark at start.
class SystemAppearance : public QObject {
    Q_OBJECT

public:
    // Make before the application's palette is replaced: the fallback reads the platform's.
    explicit SystemAppearance(QObject* parent = nullptr);
    // No portal, no palette: a fixed preference, for tests.
    explicit SystemAppearance(design::ColorScheme scheme, QObject* parent = nullptr);

    design::ColorScheme scheme() const { return scheme_; }
    void setScheme(design::ColorScheme scheme);

    // The portal's "color-scheme" value, however deeply wrapped in variants: 1 is dark, 2 is
    // light, 0 (no preference) is taken as light; none when it is not a number.
    static std::optional<design::ColorScheme> fromPortalValue(const QVariant& value);

    // What the portal reports when a setting changes; only the colour scheme matters here.
    void settingChanged(const QString& group, const QString& key, const QVariant& value);

Q_SIGNALS:
    void changed(design::ColorScheme scheme);

#if ORVANE_HAVE_DBUS
private Q_SLOTS:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
#endif

private:
    bool followPortal();

    design::ColorScheme scheme_ = design::ColorScheme::light;
};

} // namespace orvane
