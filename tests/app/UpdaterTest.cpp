/*
 * Checks that an updater with no framework cannot check and ignores checks. An updater with a
 * framework follows the framework's reports, emitting a change signal, and forwards checks only
 * once they are allowed.
 */
#include "app/Updater.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvane;

TEST(Updater, CannotCheckWithoutAFrameworkAndForwardsChecksWithOne) {
    Updater none;
    EXPECT_FALSE(none.canCheck());
    none.checkForUpdates(); // nothing to do, nothing happens

    struct Fake : Updater::Framework {
        std::function<void(bool)> report;
        int checks = 0;
        void observeCanCheck(std::function<void(bool)> r) override {
            report = std::move(r);
            report(false);
        }
        void checkForUpdates() override { ++checks; }
    };
    auto fake = std::make_unique<Fake>();
    Fake& framework = *fake;
    Updater updater(std::move(fake));
    QSignalSpy changed(&updater, &Updater::canCheckChanged);
    // The fake first reported false, so this check is dropped.
    updater.checkForUpdates();
    EXPECT_EQ(framework.checks, 0);
    framework.report(true);
    EXPECT_TRUE(updater.canCheck());
    EXPECT_EQ(changed.count(), 1);
    updater.checkForUpdates();
    EXPECT_EQ(framework.checks, 1);
}
