#pragma once

#include "design/Palette.h"

#include <QObject>
#include <QString>
#include <array>
#include <optional>

class QSettings;

namespace orvane {

class SystemAppearance;

// The appearance preference offered by the View menu, stored under "appearance" as its raw
// value.
enum class Appearance { system, light, dark };

inline constexpr std::array allAppearances{Appearance::system, Appearance::light, Appearance::dark};

QString rawValue(Appearance appearance);                         // "system", "light", "dark"
std::optional<Appearance> appearanceFromRaw(const QString& raw); // none for any other text
QString menuLabel(Appearance appearance);                        // "Match System", "Light", "Dark"

// The stored preference and what it makes of the window: "light" and "dark" force their
// palette; anything else, absence included, follows the system. Keeps the theme in step.
class AppearancePreference : public QObject {
    Q_OBJECT

public:
    static constexpr auto key = "appearance";

    // `store` and `system` must outlive the preference.
    AppearancePreference(QSettings& store, SystemAppearance& system, QObject* parent = nullptr);

    // The stored text, "system" when nothing is stored.
    QString stored() const;
    // Stores the text and applies it.
    void store(const QString& raw);

    // The appearance in effect: the forced one, or the system's.
    design::ColorScheme effective() const;

Q_SIGNALS:
    void storedChanged(const QString& raw);

private:
    void apply();

    QSettings& store_;
    SystemAppearance& system_;
};

} // namespace orvane
