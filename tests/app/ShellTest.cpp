// libvips comes first: GLib names a member "signals", which Qt defines as a keyword.
#include "support/PhotoFixtures.h"

#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/Updater.h"
#include "design/Button.h"
#include "design/Panel.h"
#include "design/Theme.h"
#include "platform/Appearance.h"
#include "platform/SystemAppearance.h"
#include "screens/Environment.h"
#include "screens/HelpSheet.h"
#include "session/Session.h"
#include "support/TempDir.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::design;

namespace {

// A whole shell on a temporary settings store, never the user's.
struct Shell {
    // Builds a whole main window on a settings file in a temporary folder. The prepare callback
    // runs first, so the folderPath and svgPath written after it always win. They point at a
    // folder holding one small grey photo and at a small SVG rectangle, so a run can start.
    explicit Shell(const std::function<void(QSettings&)>& prepare = {},
                   ColorScheme systemScheme = ColorScheme::light) {
        auto settings = std::make_unique<QSettings>(
            QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat);
        if (prepare) {
            prepare(*settings);
        }
        // A folder of one photo and a mark, chosen, so that a run can start.
        std::filesystem::create_directory(dir / "photos");
        test::writePhoto(test::solid(64, 48, {120, 120, 120}), dir / "photos" / "a.jpg");
        settings->setValue("folderPath", QString::fromStdString((dir / "photos").string()));
        settings->setValue(
            "svgPath",
            QString::fromStdString(dir.write("mark.svg",
                                             "<svg xmlns='http://www.w3.org/2000/svg' width='20' "
                                             "height='10'><rect width='20' height='10'/></svg>")
                                       .string()));
        // The raw pointer is taken before the settings move into the session, which then owns them
        // and leaves settings empty.
        store = settings.get();
        Session::Services services;
        services.defaults = std::move(settings);
        session = std::make_unique<Session>(std::move(services));
        // Each piece is built by reference from the ones before it, so this order must stay:
        // session, system appearance, appearance preference, environment, then window.
        system = std::make_unique<SystemAppearance>(systemScheme);
        appearance = std::make_unique<AppearancePreference>(session->defaults(), *system);
        environment = std::make_unique<Environment>(Environment{*session, *appearance});
        window = std::make_unique<MainWindow>(*environment, updater);
    }
    // The window goes first, and pending events are handled while the session and appearance it
    // refers to still exist. The other members are then destroyed in reverse order of declaration.
    ~Shell() {
        window.reset();
        QApplication::processEvents();
    }

    // Events are processed twice so that events posted while handling the first batch also run
    // before any check.
    void show() {
        window->show();
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // Collects the item texts of every menu in the menu bar into one flat list.
    QStringList menuTexts() const {
        QStringList texts;
        for (QAction* menu : window->menuBar()->actions()) {
            for (QAction* item : menu->menu()->actions()) {
                texts << item->text();
            }
        }
        return texts;
    }

    // Declared first, so it is destroyed last, after the session that owns the settings file
    // inside it.
    test::TempDir dir;
    QSettings* store = nullptr;
    std::unique_ptr<Session> session;
    std::unique_ptr<SystemAppearance> system;
    // This updater is built with no framework, so update checks stay unavailable in these tests.
    Updater updater;
    std::unique_ptr<AppearancePreference> appearance;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<MainWindow> window;
};

// Marks the help sheet as seen, so it does not open over the window at start.
void seen(QSettings& settings) {
    settings.setValue("helpSeen", true);
}

} // namespace

// The default size is 1360 by 900. When resized to 640 by 480, the window keeps its content at the
// 1000 by 640 minimum rather than shrinking it.
TEST(MainWindow, IsTitledOrvaneAndNeverSmallerThanItsContentMinimum) {
    Shell shell(seen);
    EXPECT_EQ(shell.window->windowTitle(), QStringLiteral("Orvane"));
    EXPECT_EQ(shell.window->size(), QSize(1360, 900));
    shell.show();
    shell.window->resize(640, 480);
    QApplication::processEvents();
    EXPECT_EQ(MainWindow::minimumContentSize, QSize(1000, 640));
    EXPECT_GE(shell.window->content()->width(), 1000);
    EXPECT_GE(shell.window->content()->height(), 640);
    EXPECT_GE(shell.window->minimumSize().width(), 1000);
}

// Whatever was saved, the window opens wholly inside the available area of one screen, no
// larger than it, and never smaller than the least where there is room.
TEST(MainWindow, OpensInsideTheAvailableAreaOfAScreen) {
    // Each case gives placement an optional saved rectangle and the available areas of the
    // screens. On wide, 1360 by 900 is centred at x (1920 - 1360) / 2 = 280 and y (1040 - 900) / 2
    // = 70. On the laptop the height is cut to 728 and x = (1366 - 1360) / 2 = 3. On the doubled
    // screen even the least size does not fit, so the window takes the whole area.
    const QSize wanted = MainWindow::defaultSize;
    const QSize least(1000, 662);
    const QRect wide(0, 0, 1920, 1040);      // 1920 by 1080 less a panel
    const QRect laptop(0, 0, 1366, 728);     // 1366 by 768
    const QRect doubled(0, 0, 960, 570);     // 1920 by 1200 at twice the scale
    const QRect beside(1920, 0, 1280, 1000); // a second screen to the right
    const struct {
        const char* name;
        std::optional<QRect> saved;
        QList<QRect> areas;
        QRect placed;
    } cases[] = {
        {"new, centred", std::nullopt, {wide}, QRect(280, 70, 1360, 900)},
        {"new on a laptop", std::nullopt, {laptop}, QRect(3, 0, 1360, 728)},
        {"new at twice the scale", std::nullopt, {doubled}, QRect(0, 0, 960, 570)},
        {"saved, fits", QRect(100, 50, 1200, 700), {wide}, QRect(100, 50, 1200, 700)},
        {"saved, smaller than the least",
         QRect(100, 50, 400, 300),
         {wide},
         QRect(100, 50, 1000, 662)},
        {"saved, larger than the screen", QRect(-40, -30, 4000, 3000), {laptop}, laptop},
        {"saved off every screen",
         QRect(5000, 4000, 1200, 700),
         {wide, beside},
         QRect(720, 340, 1200, 700)},
        {"saved on the second screen",
         QRect(2000, 100, 1200, 700),
         {wide, beside},
         QRect(2000, 100, 1200, 700)},
        {"saved mostly on the second screen",
         QRect(2600, 500, 1200, 700),
         {wide, beside},
         QRect(2000, 300, 1200, 700)},
        {"saved empty", QRect(), {laptop}, QRect(3, 0, 1360, 728)},
    };
    // For "saved mostly on the second screen", 2600 + 1200 passes the right edge at 3200, so x
    // becomes 3200 - 1200 = 2000. Likewise 500 + 700 passes 1000, so y becomes 300. A saved
    // rectangle smaller than the least grows to 1000 by 662 but keeps its corner.
    for (const auto& c : cases) {
        EXPECT_EQ(MainWindow::placement(c.saved, wanted, least, c.areas, 0), c.placed) << c.name;
    }
}

// Two stored values are tried: a rectangle far larger than any screen, and a value that is not a
// rectangle at all. Both must leave the window wholly inside the available area, with a minimum
// size no larger than that area.
TEST(MainWindow, OpensWhereItWasClosedBroughtInsideTheScreen) {
    const QRect saved(-5000, -4000, 9000, 7000);
    for (const QVariant& stored : {QVariant(saved), QVariant(QStringLiteral("sepia"))}) {
        Shell shell([&](QSettings& s) {
            seen(s);
            s.setValue("windowGeometry", stored);
        });
        shell.window->placeOnScreen();
        shell.show();
        const QRect area = shell.window->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(QRect(shell.window->pos(), shell.window->size())))
            << stored.toString().toStdString();
        EXPECT_LE(shell.window->minimumWidth(), area.width());
        EXPECT_LE(shell.window->minimumHeight(), area.height());
        // The content keeps its least size, scrolling in a window held smaller by the screen.
        EXPECT_GE(shell.window->content()->width(), MainWindow::minimumContentSize.width());

        // Closing keeps where it is, for the next time.
        shell.window->move(area.topLeft() + QPoint(10, 20));
        // A close event stores the current geometry under windowGeometry.
        QCloseEvent close;
        QApplication::sendEvent(shell.window.get(), &close);
        EXPECT_EQ(shell.store->value("windowGeometry").toRect(),
                  QRect(shell.window->pos(), shell.window->size()));
    }
}

// The menu's Undo and Redo enable with the editor's undo and redo state, and triggering them acts
// on the editor.
TEST(MainWindow, EnablesUndoAndRedoWithTheSession) {
    Shell shell(seen);
    Session& session = *shell.session;
    QAction* undo = shell.window->undoAction();
    QAction* redo = shell.window->redoAction();
    EXPECT_EQ(undo->text(), QStringLiteral("Undo"));
    EXPECT_EQ(redo->text(), QStringLiteral("Redo"));
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));

    const auto expect = [&](bool canUndo, bool canRedo, const char* when) {
        EXPECT_EQ(session.editor().canUndo(), canUndo) << when;
        EXPECT_EQ(session.editor().canRedo(), canRedo) << when;
        EXPECT_EQ(undo->isEnabled(), canUndo) << when;
        EXPECT_EQ(redo->isEnabled(), canRedo) << when;
    };
    expect(false, false, "fresh");
    // Undo is tried in review, so the session is started first; if it is not, the setup message
    // says why.
    session.start();
    ASSERT_EQ(session.phase(), Session::Phase::review) << session.setupMessage().toStdString();
    session.editor().pushUndo();
    expect(true, false, "after a snapshot");
    undo->trigger();
    expect(false, true, "after Undo from the menu");
    redo->trigger();
    expect(true, false, "after Redo from the menu");
}

// The key monitor is installed and the window made active so the key clicks reach it. Three
// snapshots are pushed, Ctrl Z removes exactly one, and Ctrl Shift Z puts it back, leaving nothing
// to redo.
TEST(MainWindow, CtrlZInReviewUndoesOneStepThroughTheEditMenu) {
    Shell shell(seen);
    Session& session = *shell.session;
    session.installKeyMonitor();
    shell.show();
    shell.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.window.get()));
    session.start();
    ASSERT_EQ(session.phase(), Session::Phase::review);
    for (int i = 0; i < 3; ++i) {
        session.editor().pushUndo();
    }
    QTest::keyClick(shell.window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(session.editor().undoStack().size(), 2u); // one owner, one step
    QTest::keyClick(shell.window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(session.editor().undoStack().size(), 3u);
    EXPECT_FALSE(session.editor().canRedo());
}

// Starting the run replaces the setup screen with a different screen, visible within the content.
TEST(MainWindow, SwitchesToTheScreenOfThePhase) {
    Shell shell(seen);
    ContentView* content = shell.window->content();
    QWidget* setup = content->currentScreen();
    ASSERT_NE(setup, nullptr);
    shell.session->start();
    ASSERT_EQ(shell.session->phase(), Session::Phase::review);
    EXPECT_NE(content->currentScreen(), nullptr);
    EXPECT_NE(content->currentScreen(), setup);
    EXPECT_TRUE(content->currentScreen()->isVisibleTo(content));
}

// The expected commands are present, and no menu item mentions New. Help answers to both F1 and
// Ctrl ?, and Check for Updates carries an application-specific menu role.
TEST(MainWindow, ListsTheCommandsInTheirPlaces) {
    Shell shell(seen);
    const QStringList texts = shell.menuTexts();
    for (const char* text :
         {"Undo", "Redo", "Appearance", "Orvane Help", "Check for Updates\u2026"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    }
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(QStringLiteral("New"))) << text.toStdString();
    }
    QAction* help = shell.window->helpAction();
    EXPECT_TRUE(help->shortcuts().contains(QKeySequence(Qt::Key_F1)));
    EXPECT_TRUE(help->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Question)));

    // No update framework on this platform: the command stays disabled.
    QAction* check = shell.window->checkForUpdatesAction();
    EXPECT_FALSE(check->isEnabled());
    EXPECT_EQ(check->menuRole(), QAction::ApplicationSpecificRole);
}

// The stored values system, light and dark check the matching item, and a missing value means
// Match System. An unknown value such as "sepia" checks none. Triggering Dark stores "dark" and
// switches the theme; Match System stores "system" and follows the light system scheme.
TEST(MainWindow, AppearancePickerShowsAndStoresTheChoice) {
    const struct {
        std::optional<const char*> stored;
        std::optional<const char*> checked;
    } cases[] = {
        {std::nullopt, "Match System"},
        {"system", "Match System"},
        {"light", "Light"},
        {"dark", "Dark"},
        {"sepia", std::nullopt},
    };
    for (const auto& c : cases) {
        Shell shell([&](QSettings& s) {
            seen(s);
            if (c.stored) {
                s.setValue("appearance", QString::fromLatin1(*c.stored));
            }
        });
        QStringList labels, checked;
        for (QAction* action : shell.window->appearanceGroup()->actions()) {
            labels << action->text();
            if (action->isChecked()) {
                checked << action->text();
            }
        }
        EXPECT_EQ(labels, (QStringList{"Match System", "Light", "Dark"}));
        EXPECT_EQ(checked, c.checked ? QStringList{QString::fromLatin1(*c.checked)} : QStringList{})
            << c.stored.value_or("(absent)");
    }

    Shell shell(seen, ColorScheme::light);
    const auto actions = shell.window->appearanceGroup()->actions();
    // The actions follow the label order checked above, so index 2 is Dark and index 0 is Match
    // System.
    actions[2]->trigger();
    EXPECT_EQ(shell.store->value("appearance").toString(), QStringLiteral("dark"));
    EXPECT_EQ(Theme::instance().scheme(), ColorScheme::dark);
    actions[0]->trigger();
    EXPECT_EQ(shell.store->value("appearance").toString(), QStringLiteral("system"));
    EXPECT_EQ(Theme::instance().scheme(), ColorScheme::light);
}

// Replacing the factory for the current phase rebuilds the shown screen at once, with no phase
// change.
TEST(MainWindow, SwitchesScreensThroughThePhaseFactories) {
    Shell shell(seen);
    ContentView* content = shell.window->content();
    ASSERT_NE(content->currentScreen(), nullptr);
    content->setScreenFactory(Session::Phase::setup, [](Environment&) {
        auto label = std::make_unique<QLabel>(QStringLiteral("setup screen"));
        return std::unique_ptr<QWidget>(std::move(label));
    });
    auto* label = qobject_cast<QLabel*>(content->currentScreen());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("setup screen"));
}

// With no helpSeen stored, the sheet opens at first launch as a child of the window covering the
// content, with Got It as its default button. Got It, whether by Return or by click, records
// helpSeen. Return must not also press Start beneath the sheet, even though a run could start.
TEST(HelpSheet, ShowsOnFirstLaunchAndGotItRemembersIt) {
    Shell shell;
    EXPECT_TRUE(shell.session->showHelp());
    shell.show();
    HelpSheet* sheet = shell.window->helpSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->gotItButton()->isDefault());
    // A sheet of the window: over the whole content, its card centred, no window of its own.
    EXPECT_FALSE(sheet->isWindow());
    EXPECT_EQ(sheet->window(), shell.window.get());
    EXPECT_EQ(sheet->geometry(), shell.window->content()->rect());
    EXPECT_LE((sheet->card()->geometry().center() - sheet->rect().center()).manhattanLength(), 2);
    EXPECT_EQ(sheet->card()->border().light, Palette::foreground.light);

    // Return acts as "Got It", and only that: Start beneath it is ready but not pressed.
    ASSERT_TRUE(shell.session->canStart());
    QTest::keyClick(sheet->gotItButton(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(shell.session->phase(), Session::Phase::setup);
    EXPECT_FALSE(shell.session->showHelp());
    EXPECT_TRUE(shell.store->value("helpSeen").toBool());
    EXPECT_EQ(shell.window->helpSheet(), nullptr);

    // On request it comes back; "Got It" closes it again and leaves helpSeen true.
    shell.window->helpAction()->trigger();
    QApplication::processEvents();
    ASSERT_NE(shell.window->helpSheet(), nullptr);
    QTest::mouseClick(shell.window->helpSheet()->gotItButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(shell.session->showHelp());
    EXPECT_TRUE(shell.store->value("helpSeen").toBool());
}

// Escape closes the sheet but, unlike Got It, writes nothing to the store.
TEST(HelpSheet, ClosedAnyOtherWayLeavesHelpSeenAlone) {
    Shell shell;
    shell.show();
    ASSERT_NE(shell.window->helpSheet(), nullptr);
    QTest::keyClick(shell.window->helpSheet(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(shell.session->showHelp());
    EXPECT_FALSE(shell.store->contains("helpSeen"));
    EXPECT_EQ(shell.window->helpSheet(), nullptr);
}

// keys(false) gives ten pairs of key label and description, and keys(true) uses the Command and
// Shift symbols instead. In the opened sheet, each key label starts 24 pixels into the 640-wide
// card and each description starts at 154.
TEST(HelpSheet, ListsTheTenKeysInOrderInOneAlignedColumn) {
    const auto keys = HelpSheet::keys(false);
    ASSERT_EQ(keys.size(), 10u);
    const QStringList labels{"Return",     "Ctrl Left",   "Ctrl Right", "Arrows", "Shift Arrows",
                             "Shift Drag", "[ ] and - =", "C",          "G",      "Ctrl Z"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].first, labels[static_cast<int>(i)]);
    }
    EXPECT_EQ(keys[0].second, QStringLiteral("Stamp this photo and show the next"));
    EXPECT_EQ(keys[6].second,
              QStringLiteral("Opacity and size down and up; size by ten with Shift"));
    EXPECT_EQ(keys[9].second, QStringLiteral("Undo a placement change"));
    EXPECT_EQ(HelpSheet::keys(true)[9].first, QStringLiteral("\u2318 Z"));
    EXPECT_EQ(HelpSheet::keys(true)[4].first, QStringLiteral("\u21E7 Arrows"));
    EXPECT_TRUE(HelpSheet::keys(true)[6].second.endsWith(QStringLiteral("with \u21E7")));

    Shell shell(seen);
    shell.show();
    HelpSheet sheet(*shell.session, shell.window.get());
    sheet.open();
    QApplication::processEvents();
    const design::Panel* card = sheet.card();
    EXPECT_EQ(card->width(), 640);
    ASSERT_EQ(sheet.keyWidgets().size(), 10u);
    for (const auto& [key, description] : sheet.keyWidgets()) {
        EXPECT_EQ(key->mapTo(card, QPoint(0, 0)).x(), 24);
        EXPECT_EQ(description->mapTo(card, QPoint(0, 0)).x(), 24 + 118 + 12);
    }
    // Every wrapped text has the height it needs.
    for (QLabel* text : sheet.findChildren<QLabel*>()) {
        if (text->wordWrap()) {
            EXPECT_GE(text->height(), text->heightForWidth(text->width()))
                << text->text().left(20).toStdString();
        }
    }
}

// The key monitor is installed only when the window's content first appears. Before show(), the ]
// key leaves opacity unchanged; after it, the same key raises opacity by 0.05.
TEST(MainWindow, InstallsTheKeyMonitorWhenItsContentFirstAppears) {
    Shell shell(seen);
    Session& session = *shell.session;
    session.start();
    ASSERT_EQ(session.phase(), Session::Phase::review);
    const double before = session.editor().placement().opacity;
    QTest::keyClick(shell.window.get(), Qt::Key_BracketRight);
    EXPECT_DOUBLE_EQ(session.editor().placement().opacity, before); // not yet shown: no monitor
    shell.show();
    QTest::keyClick(shell.window.get(), Qt::Key_BracketRight);
    EXPECT_NEAR(session.editor().placement().opacity, before + 0.05, 1e-9);
}
