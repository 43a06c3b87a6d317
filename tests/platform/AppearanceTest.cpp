/*
 * Tests the appearance choice. It checks the three values, their stored and menu text, and their
 * exact parsing. It checks how a stored setting combines with the system scheme into the effective
 * scheme, which the shared Theme also takes on. It also checks how SystemAppearance turns the
 * portal's colour-scheme values and change notices into a scheme.
 */
#include "platform/Appearance.h"
#include "design/Theme.h"
#include "platform/SystemAppearance.h"
#include "support/SettingsStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#if ORVANE_HAVE_DBUS
#include <QDBusVariant>
#endif

using namespace orvane;
using namespace orvane::design;
using test::Store;

TEST(Appearance, HasThreeChoicesWithRawValuesAndMenuLabels) {
    const struct {
        Appearance appearance;
        const char* raw;
        const char* label;
    } cases[] = {
        {Appearance::system, "system", "Match System"},
        {Appearance::light, "light", "Light"},
        {Appearance::dark, "dark", "Dark"},
    };
    // The list's order is checked against cases, so adding or reordering a choice breaks this test
    // as well as the menu.
    ASSERT_EQ(allAppearances.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(allAppearances[i], c.appearance);
        EXPECT_EQ(rawValue(c.appearance), QString::fromLatin1(c.raw));
        EXPECT_EQ(menuLabel(c.appearance), QString::fromLatin1(c.label));
        EXPECT_EQ(appearanceFromRaw(QString::fromLatin1(c.raw)), c.appearance);
    }
    // Parsing is exact: empty text, other capitalisation, other words and leading spaces all give
    // no value.
    for (const char* other : {"", "Dark", "auto", " light"}) {
        EXPECT_FALSE(appearanceFromRaw(QString::fromLatin1(other))) << other;
    }
}

TEST(Appearance, StoredTextForcesLightOrDarkAndAnythingElseFollowsTheSystem) {
    const struct {
        std::optional<const char*> stored;
        ColorScheme system;
        ColorScheme effective;
        const char* shown;
    } cases[] = {
        {std::nullopt, ColorScheme::dark, ColorScheme::dark, "system"},
        {std::nullopt, ColorScheme::light, ColorScheme::light, "system"},
        {"system", ColorScheme::dark, ColorScheme::dark, "system"},
        {"purple", ColorScheme::dark, ColorScheme::dark, "purple"},
        {"Light", ColorScheme::dark, ColorScheme::dark, "Light"},
        {"light", ColorScheme::dark, ColorScheme::light, "light"},
        {"dark", ColorScheme::light, ColorScheme::dark, "dark"},
    };
    // Each case gets a fresh store, SystemAppearance and preference. Only the exact texts "light"
    // and "dark" force a scheme; absent text shows as "system", and any other text is kept as
    // stored but follows the system.
    for (const auto& c : cases) {
        Store store;
        if (c.stored) {
            store.settings.setValue("appearance", QString::fromLatin1(*c.stored));
        }
        SystemAppearance system(c.system);
        AppearancePreference preference(store.settings, system);
        EXPECT_EQ(preference.effective(), c.effective) << c.stored.value_or("(absent)");
        // Building the preference already applies its scheme to the Theme singleton, without any
        // further call.
        EXPECT_EQ(Theme::instance().scheme(), c.effective) << c.stored.value_or("(absent)");
        EXPECT_EQ(preference.stored(), QString::fromLatin1(c.shown));
    }
}

TEST(Appearance, FollowsTheSystemLiveOnlyWhileNotForced) {
    Store store;
    SystemAppearance system(ColorScheme::light);
    AppearancePreference preference(store.settings, system);
    // Nothing is stored yet, so a system change reaches the Theme at once.
    system.setScheme(ColorScheme::dark);
    EXPECT_EQ(Theme::instance().scheme(), ColorScheme::dark);
    preference.store("light");
    EXPECT_EQ(store.settings.value("appearance").toString(), QStringLiteral("light"));
    // While light is forced, system changes in either direction leave the Theme light.
    system.setScheme(ColorScheme::light);
    system.setScheme(ColorScheme::dark);
    EXPECT_EQ(Theme::instance().scheme(), ColorScheme::light);
    // Storing "system" again takes up the current system scheme (dark) straight away, without
    // waiting for another change.
    preference.store("system");
    EXPECT_EQ(Theme::instance().scheme(), ColorScheme::dark);
}

TEST(SystemAppearance, ReadsThePortalsColourScheme) {
    const struct {
        QVariant value;
        std::optional<ColorScheme> scheme;
    } cases[] = {
        {QVariant(1u), ColorScheme::dark},
        {QVariant(2u), ColorScheme::light},
        {QVariant(0u), ColorScheme::light}, // no preference
        {QVariant(QStringLiteral("dark")), std::nullopt},
        {QVariant(), std::nullopt},
#if ORVANE_HAVE_DBUS
        // The portal's Read answers with the value in a variant in a variant.
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u))))),
         ColorScheme::dark},
        {QVariant::fromValue(QDBusVariant(QVariant(2u))), ColorScheme::light},
#endif
    };
    for (const auto& c : cases) {
        // Only an unsigned value counts: 1 is dark, and 2 or 0 is light. A string or an empty
        // variant gives nothing. D-Bus variants, even nested twice, are unwrapped first.
        EXPECT_EQ(SystemAppearance::fromPortalValue(c.value), c.scheme) << c.value.typeName();
    }

    SystemAppearance system(ColorScheme::light);
    QSignalSpy changed(&system, &SystemAppearance::changed);
    // Another key in the same namespace is ignored. The single signal comes from color-scheme,
    // which moves the scheme from light to dark.
    system.settingChanged("org.freedesktop.appearance", "contrast", QVariant(1u));
    system.settingChanged("org.freedesktop.appearance", "color-scheme", QVariant(1u));
    EXPECT_EQ(system.scheme(), ColorScheme::dark);
    EXPECT_EQ(changed.count(), 1);
}
