/*
 * Starts the executable named by ORVANE_SHELL_PROBE as on a first launch: a temporary HOME and
 * runtime folder, the XDG folders and D-Bus address removed, and the offscreen platform.
 * startApplication gathers the key=value lines it prints into a map, from which the test checks
 * name, organization, desktop name, version and icon. The check runs with XDG_CONFIG_HOME set and
 * unset, and each time the settings file must sit at the matching path, hold helpSeen and the name
 * pattern, and be the only file written under home or config.
 */
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;
using namespace orvane;

namespace {

QString qpath(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Every file under `folder`, relative to it.
QStringList filesUnder(const fs::path& folder) {
    QStringList files;
    // Hidden and System entries are listed too, so a dot-file or socket left behind would show up.
    // Sorting makes the comparison independent of directory order.
    QDirIterator it(qpath(folder), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(qpath(folder)).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

struct Launch {
    // Stays -1 when the process does not finish in time, which fails the test's exit-code check.
    int exitCode = -1;
    std::map<QString, QString> report;
};

// The application started in a home of its own, as on a user's first launch.
Launch startApplication(const test::TempDir& dir, const QString& configHome) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Left inherited, these would point the process at the real user's folders and session bus.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                             "DBUS_SESSION_BUS_ADDRESS"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("HOME"), qpath(dir / "home"));
    // An empty configHome leaves XDG_CONFIG_HOME unset, so the settings are expected under
    // HOME/.config.
    if (!configHome.isEmpty()) {
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qpath(dir / "runtime"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(qpath(dir.path()));
    process.start(QStringLiteral(ORVANE_SHELL_PROBE), {});
    Launch run;
    // Waits sixty seconds. On timeout the process is killed and reaped, and the report stays
    // empty.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        const auto equals = line.indexOf(u'=');
        // Splits at the first '=', so a value may hold more of them. Lines without '=' or with an
        // empty key are dropped; e.g. "name=x" gives report["name"] = "x", and a repeated key
        // keeps its last value.
        if (equals > 0) {
            run.report[line.left(equals)] = line.mid(equals + 1);
        }
    }
    return run;
}

} // namespace

TEST(Identity, NamesItselfAndKeepsItsSettingsInTheConfigFolderOnly) {
    const struct {
        bool configHomeSet;
        const char* settingsFile; // relative to the temporary folder
    } cases[] = {
        {true, "config/Orvane/Orvane.conf"},
        {false, "home/.config/Orvane/Orvane.conf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settingsFile);
        test::TempDir dir;
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "runtime");
        // Makes the runtime folder private to its owner, as XDG runtime folders are expected to
        // be.
        fs::permissions(dir / "runtime", fs::perms::owner_all);
        const Launch run =
            startApplication(dir, c.configHomeSet ? qpath(dir / "config") : QString());
        ASSERT_EQ(run.exitCode, 0);

        // at() throws if a key is missing from the report, which also fails the test.
        EXPECT_EQ(run.report.at(QStringLiteral("name")), QStringLiteral("Orvane"));
        EXPECT_EQ(run.report.at(QStringLiteral("organization")), QStringLiteral("Orvane"));
        EXPECT_EQ(run.report.at(QStringLiteral("desktop")),
                  QStringLiteral("io.github.orvane.Orvane"));
        EXPECT_EQ(run.report.at(QStringLiteral("version")), QStringLiteral(ORVANE_VERSION));
        EXPECT_EQ(run.report.at(QStringLiteral("icon")), QStringLiteral("set"));

        const fs::path settings = dir / c.settingsFile;
        EXPECT_EQ(run.report.at(QStringLiteral("settings")), qpath(settings));
        const QSettings stored(qpath(settings), QSettings::IniFormat);
        EXPECT_TRUE(stored.value(QStringLiteral("helpSeen")).toBool());
        EXPECT_EQ(stored.value(QStringLiteral("namePattern")).toString(),
                  QStringLiteral("{name}-probe"));

        // The settings file is all that was written, in the home folder or outside it.
        QStringList expected{QString::fromLatin1(c.settingsFile)};
        // Everything under home and config, each prefixed with its folder, must equal the one
        // settings file. config lists nothing unless something was written there.
        QStringList written = filesUnder(dir / "home");
        for (QString& file : written) {
            file.prepend(QStringLiteral("home/"));
        }
        written += [&] {
            QStringList config = filesUnder(dir / "config");
            for (QString& file : config) {
                file.prepend(QStringLiteral("config/"));
            }
            return config;
        }();
        written.sort();
        EXPECT_EQ(written, expected);
    }
}
