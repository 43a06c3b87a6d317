#include "FakePortal.h"

#include "design/Palette.h"
#include "design/Theme.h"
#include "platform/Appearance.h"
#include "platform/PortalChooser.h"
#include "platform/SystemAppearance.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDebug>
#include <QPalette>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::design;
using test::FakePortal;

namespace {

// The file dialog's stand-in: remembers being asked and answers "/fallback".
struct Fallback {
    std::vector<ChooserRequest> asked;

    // The callable captures this, so the Fallback must outlive the chooser, as it does where both
    // are declared in order.
    PortalChooser::Fallback callable() {
        return [this](const ChooserRequest& request) {
            asked.push_back(request);
            return std::optional<QString>(QStringLiteral("/fallback"));
        };
    }
};

// Chooses, and tells whether the application's windows were blocked while the portal was
// asked: checked from the event loop that waits for the answer.
std::optional<QString> chooseNoting(PortalChooser& chooser, const ChooserRequest& request,
                                    bool& blocked) {
    blocked = false;
    // noting is only the timer's context: if choose never runs an event loop, the timer dies with
    // it and blocked stays false.
    const QObject noting;
    QTimer::singleShot(0, &noting,
                       [&blocked] { blocked = QApplication::activeModalWidget() != nullptr; });
    return chooser.choose(request);
}

const ChooserRequest photos{.kind = ChooserRequest::Kind::folder,
                            .prompt = "Choose",
                            .message = "Choose the folder of photos to watermark.",
                            .startFolder = "/home/me/Trip"};
const ChooserRequest svg{.kind = ChooserRequest::Kind::file,
                         .prompt = "Choose",
                         .message = "Choose the SVG watermark.",
                         .startFolder = "/home/me/Marks",
                         .fileTypes = {"svg"}};
// An empty message makes the portal title fall back to the prompt, "Choose". With no start folder,
// no current_folder is sent.
const ChooserRequest output{.kind = ChooserRequest::Kind::folder,
                            .prompt = "Choose",
                            .message = "",
                            .canCreateFolders = true};

// For failure messages: gtest cannot print Qt's maps.
std::string text(const QVariantMap& map) {
    QString out;
    // QDebug writes into out, so the map's text can be printed by gtest.
    QDebug(&out) << map;
    return out.toStdString();
}

} // namespace

TEST(PortalChooser, AsksThePortalAndAnswersWithItsChoiceOrFallsBackWhenItFails) {
    const struct {
        const char* name;
        ChooserRequest request;
        FakePortal::Answer answer;
        std::optional<QString> chosen;
        bool fellBack;
        // What the portal is asked.
        const char* title;
        bool directory;
        const char* filters;
        // The folder is sent as bytes with a closing NUL: "/home/me/Trip" is 13 characters, so 14
        // bytes.
        std::optional<QByteArray> currentFolder;
    } cases[] = {
        {"a folder, its URI decoded",
         photos,
         {.code = 0u, .uris = {"file:///home/me/My%20Trip/caf%C3%A9"}},
         QStringLiteral("/home/me/My Trip/café"),
         false,
         "Choose the folder of photos to watermark.",
         true,
         "",
         QByteArray("/home/me/Trip\0", 14)},
        {"the SVG, with its filter",
         svg,
         {.code = 0u, .uris = {"file:///home/me/Marks/mark.SVG"}},
         QStringLiteral("/home/me/Marks/mark.SVG"),
         false,
         "Choose the SVG watermark.",
         false,
         "SVG images: 0 *.svg, 0 *.SVG",
         QByteArray("/home/me/Marks\0", 15)},
        {"cancelled: nothing, and no file dialog after",
         output,
         {.code = 1u},
         std::nullopt,
         false,
         "Choose",
         true,
         "",
         std::nullopt},
        {"something other than a local file is nothing",
         photos,
         {.code = 0u, .uris = {"sftp://host/photos"}},
         std::nullopt,
         false,
         "Choose the folder of photos to watermark.",
         true,
         "",
         QByteArray("/home/me/Trip\0", 14)},
        {"ended otherwise: the file dialog",
         svg,
         {.code = 2u},
         QStringLiteral("/fallback"),
         true,
         "Choose the SVG watermark.",
         false,
         "SVG images: 0 *.svg, 0 *.SVG",
         QByteArray("/home/me/Marks\0", 15)},
        {"the portal leaves with its dialog open: the file dialog",
         svg,
         {.code = 0u, .leaves = true},
         QStringLiteral("/fallback"),
         true,
         "Choose the SVG watermark.",
         false,
         "SVG images: 0 *.svg, 0 *.SVG",
         QByteArray("/home/me/Marks\0", 15)},
        {"a D-Bus error: the file dialog",
         photos,
         {},
         QStringLiteral("/fallback"),
         true,
         "Choose the folder of photos to watermark.",
         true,
         "",
         QByteArray("/home/me/Trip\0", 14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePortal portal;
        portal.answerWith(c.answer);
        Fallback fallback;
        PortalChooser chooser(fallback.callable());
        bool blocked = false;

        EXPECT_EQ(chooseNoting(chooser, c.request, blocked), c.chosen);
        // Every case, even one that falls back or fails, blocks the windows while the portal is
        // asked.
        EXPECT_TRUE(blocked);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(fallback.asked.size(), c.fellBack ? 1u : 0u);

        const auto calls = portal.calls();
        ASSERT_EQ(calls.size(), 1u);
        const auto& call = calls.front();
        // Offscreen there is no X11 window to name, so the parent window is empty.
        EXPECT_EQ(call.parentWindow, QString()); // no X11 window offscreen
        EXPECT_EQ(call.title, QString::fromUtf8(c.title));
        // Every call carries accept_label and modal. directory is added for folders only, and
        // current_folder only when a start folder was given.
        QVariantMap expected{{"accept_label", QStringLiteral("Choose")}, {"modal", true}};
        if (c.directory) {
            expected.insert("directory", true);
        }
        if (c.currentFolder) {
            expected.insert("current_folder", *c.currentFolder);
        }
        QVariantMap options = call.options;
        // The handle token must be present and non-empty. It is removed so the rest of the options
        // can be compared exactly.
        EXPECT_FALSE(options.take("handle_token").toString().isEmpty());
        EXPECT_EQ(options, expected) << text(options);
        EXPECT_EQ(call.filters, QString::fromUtf8(c.filters));
    }
}

TEST(PortalChooser, UsesTheFileDialogWithoutAPortal) {
    Fallback fallback;
    PortalChooser chooser(fallback.callable());
    EXPECT_EQ(chooser.choose(svg), QStringLiteral("/fallback"));
    ASSERT_EQ(fallback.asked.size(), 1u);
    EXPECT_EQ(fallback.asked.front().fileTypes, svg.fileTypes);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(PortalAppearance, TheWholeLookFollowsTheDesktopsColourSchemeLive) {
    FakePortal portal(1); // dark
    test::TempDir dir;
    // Settings live in an INI file inside a temporary folder, so nothing is stored and the
    // preference follows the system.
    QSettings store(QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat);
    // Built without a scheme, SystemAppearance reads it from the portal, which was started dark.
    SystemAppearance system;
    AppearancePreference preference(store, system);
    EXPECT_EQ(system.scheme(), ColorScheme::dark);
    EXPECT_EQ(Palette::color(Palette::background), Palette::background.resolved(ColorScheme::dark));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              Theme::palette(ColorScheme::dark).color(QPalette::Window));

    QSignalSpy changed(&system, &SystemAppearance::changed);
    portal.setColorScheme(2); // light
    // The change reaches the application as a bus signal, so the test waits up to five seconds for
    // it.
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(system.scheme(), ColorScheme::light);
    EXPECT_EQ(preference.effective(), ColorScheme::light);
    // Both the design palette and the application's QPalette must have switched by the time the
    // signal is seen.
    EXPECT_EQ(Palette::color(Palette::background),
              Palette::background.resolved(ColorScheme::light));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              Theme::palette(ColorScheme::light).color(QPalette::Window));
}
