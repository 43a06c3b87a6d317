/*
 * Checks the header's light/dark toggle against a fresh settings store and a system appearance
 * fixed to dark. Before any click, the button offers light with the sun symbol. Each click stores
 * the opposite explicit scheme under "appearance", switches Theme::instance() and swaps symbol and
 * tooltip. Starting from dark, the rows alternate light, dark, light, so a stored "system" fails
 * at once.
 */
#include "screens/AppearanceButton.h"
#include "design/Theme.h"
#include "platform/Appearance.h"
#include "platform/SystemAppearance.h"
#include "support/SettingsStore.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::design;
using test::Store;

TEST(AppearanceButton, TogglesBetweenLightAndDarkAndNeverStoresSystem) {
    Store store;
    SystemAppearance system(ColorScheme::dark);
    AppearancePreference preference(store.settings, system);
    AppearanceButton button(preference);
    EXPECT_EQ(button.symbol(), QStringLiteral("sun.max"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Switch to light"));

    const struct {
        const char* stored;
        ColorScheme scheme;
        const char* symbol;
        const char* tooltip;
    } clicks[] = {
        {"light", ColorScheme::light, "moon", "Switch to dark"},
        {"dark", ColorScheme::dark, "sun.max", "Switch to light"},
        {"light", ColorScheme::light, "moon", "Switch to dark"},
    };
    for (const auto& c : clicks) {
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(store.settings.value("appearance").toString(), QString::fromLatin1(c.stored));
        EXPECT_EQ(Theme::instance().scheme(), c.scheme);
        EXPECT_EQ(button.symbol(), QString::fromLatin1(c.symbol));
        EXPECT_EQ(button.toolTip(), QString::fromLatin1(c.tooltip));
    }
}
