/*
 * Tracks the desktop's light or dark preference. The main constructor takes a first guess from the
 * platform palette, then followPortal reads "color-scheme" once from the settings portal and
 * subscribes to SettingChanged. Later changes pass through portalSettingChanged, settingChanged
 * and fromPortalValue to setScheme, which emits changed only when the scheme really differs. The
 * fixed-scheme constructor reads neither the palette nor the portal.
 */
#include "platform/SystemAppearance.h"

#include <QGuiApplication>
#include <QPalette>

#if ORVANE_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace orvane {
namespace {

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

#if ORVANE_HAVE_DBUS
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
// Long enough for a portal that is running, short enough not to hold up a start without one.
constexpr int portalTimeoutMs = 500;
#endif

design::ColorScheme fromPalette(const QPalette& palette) {
    // Dark when the window background is less light than its text: lightness 30 against text at
    // 220 gives dark; equal lightness gives light.
    return palette.color(QPalette::Window).lightness() <
                   palette.color(QPalette::WindowText).lightness()
               ? design::ColorScheme::dark
               : design::ColorScheme::light;
}

} // namespace

SystemAppearance::SystemAppearance(QObject* parent)
    : QObject(parent)
    , scheme_(fromPalette(QGuiApplication::palette())) {
    // Its result is unused; when no portal answers, the palette guess stands.
    followPortal();
}

SystemAppearance::SystemAppearance(design::ColorScheme scheme, QObject* parent)
    : QObject(parent)
    , scheme_(scheme) {}

void SystemAppearance::setScheme(design::ColorScheme scheme) {
    if (scheme == scheme_) {
        return;
    }
    scheme_ = scheme;
    Q_EMIT changed(scheme);
}

std::optional<design::ColorScheme> SystemAppearance::fromPortalValue(const QVariant& value) {
    QVariant v = value;
#if ORVANE_HAVE_DBUS
    // The value can arrive wrapped in one or more QDBusVariant layers, and each pass peels one
    // off; the meta type check stops at values that merely convert.
    while (v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>()) {
        v = v.value<QDBusVariant>().variant();
    }
#endif
    bool ok = false;
    const uint number = v.toUInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    // Worked example: 1 gives dark, while 0, 2 or any other number gives light.
    return number == 1 ? design::ColorScheme::dark : design::ColorScheme::light;
}

void SystemAppearance::settingChanged(const QString& group, const QString& key,
                                      const QVariant& value) {
    // SettingChanged reports every portal setting, so all other settings are ignored.
    if (group != appearanceGroup || key != colorSchemeKey) {
        return;
    }
    if (const auto scheme = fromPortalValue(value)) {
        setScheme(*scheme);
    }
}

#if ORVANE_HAVE_DBUS
void SystemAppearance::portalSettingChanged(const QString& group, const QString& key,
                                            const QDBusVariant& value) {
    settingChanged(group, key, value.variant());
}
#endif

bool SystemAppearance::followPortal() {
#if ORVANE_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage read =
        QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, "Read");
    read << appearanceGroup << colorSchemeKey;
    // Blocks without running events for at most portalTimeoutMs, so a start with no portal is held
    // up by half a second at most.
    const QDBusMessage reply = bus.call(read, QDBus::Block, portalTimeoutMs);
    // An error reply, which is what comes when no portal answers, or a reply without a value
    // leaves the palette guess.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    if (const auto scheme = fromPortalValue(reply.arguments().constFirst())) {
        // Set directly with no changed signal, since this runs from the constructor, before anyone
        // can be connected.
        scheme_ = *scheme;
    }
    // Changes are subscribed to only after a successful read.
    bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    return true;
#else
    return false;
#endif
}

} // namespace orvane
