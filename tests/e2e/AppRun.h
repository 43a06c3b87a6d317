#pragma once

#include "engine/Placement.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QThread>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// Running the built application and watching what it does to the disk.
namespace orvane::test::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long one step of the run may take before the test gives up on it.
constexpr std::chrono::milliseconds stepTimeout = 30s;

inline QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = stepTimeout) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (condition()) {
            return true;
        }
        if (clock.elapsed() > timeout.count()) {
            return false;
        }
        QThread::msleep(40);
    }
}

// The settings file as the application keeps it (QSettings' native format on Linux is INI).
class SettingsFile {
public:
    explicit SettingsFile(fs::path file)
        : file_(std::move(file)) {}

    const fs::path& path() const { return file_; }

    QVariant value(const QString& key) const {
        // A fresh reader each time: it notices the application's writes.
        QSettings settings(q(file_), QSettings::IniFormat);
        return settings.value(key);
    }

    std::optional<Placement> placement() const {
        return Placement::fromJson(value(QStringLiteral("placement")).toByteArray().toStdString());
    }

    void write(const std::vector<std::pair<QString, QVariant>>& values) const {
        QSettings settings(q(file_), QSettings::IniFormat);
        for (const auto& [key, value] : values) {
            settings.setValue(key, value);
        }
        settings.sync();
    }

private:
    fs::path file_;
};

// The application process, ended at the latest when the test is.
class RunningApp {
public:
    explicit RunningApp(const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QStringLiteral(ORVANE_APP_PROGRAM), {});
    }
    ~RunningApp() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    QProcess& process() { return process_; }

private:
    QProcess process_;
};

// Which file this is now: a copy written again is a new file under the same name.
std::optional<std::pair<ino_t, std::int64_t>> identity(const fs::path& file);

std::set<std::string> namesIn(const fs::path& folder);

// Files and folders under `root`, relative, except the folders in `made`.
std::vector<std::string> entriesUnder(const fs::path& root, const std::set<std::string>& made);

} // namespace orvane::test::e2e
