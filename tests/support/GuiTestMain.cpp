// Runs the tests of the window's layers inside a QApplication, without a display.
#include "design/Accessibility.h"
#include "design/FocusRing.h"
#include "design/Font.h"
#include "design/Theme.h"
#include "design/ToolTips.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Sets a platform only when none is given, so a run can choose another. It must happen before
    // QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Style, palette and design hooks are in place before any test builds a widget.
    QApplication::setStyle(QStringLiteral("Fusion"));
    orvane::design::Theme::instance().installPalette();
    orvane::design::Accessibility::install();
    orvane::design::FocusRing::install();
    orvane::design::ToolTips::install();
    orvane::design::Font::installApplicationFont();
    // QApplication has already taken the Qt options it knows out of argc and argv.
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
