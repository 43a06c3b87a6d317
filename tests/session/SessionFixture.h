#pragma once

#include "engine/mark/Mark.h"
#include "session/Session.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace orvane::test {

// A chooser that answers from a script and remembers what it was asked.
class ScriptedChooser : public Chooser {
public:
    std::optional<QString> choose(const ChooserRequest& request) override {
        requests.push_back(request);
        if (answers.empty()) {
            return std::nullopt;
        }
        const QString answer = answers.front();
        answers.pop_front();
        if (answer.isEmpty()) {
            return std::nullopt;
        }
        return answer;
    }

    std::deque<QString> answers; // an empty answer cancels, and so does running out
    std::vector<ChooserRequest> requests;
};

// A clock that only moves when told to.
struct ManualClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
    void advance(double seconds) {
        now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
    }
};

inline QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A uniformly grey RGB photo of the given size, as JPEG, PNG or TIFF by the name's extension.
void writeGreyPhoto(const std::filesystem::path& path, int width, int height, int grey = 128);

// A mark 200 by 100 units: white, so it can be recoloured, or red, so it cannot.
std::filesystem::path writeMark(const std::filesystem::path& path, bool recolorable = true);

// Everything one session test needs: a temporary folder with a settings file of its own, a
// scripted chooser and a manual clock. Nothing touches the user's real settings.
class SessionTest : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<ScriptedChooser> chooser = std::make_shared<ScriptedChooser>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

    std::filesystem::path settingsFile() const { return dir / "settings.ini"; }

    std::unique_ptr<QSettings> store() const {
        return std::make_unique<QSettings>(qpath(settingsFile()), QSettings::IniFormat);
    }

    // On the app's own workers unless others are given.
    std::unique_ptr<Session>
    makeSession(std::optional<workers::PoolOptions> workers = std::nullopt) const {
        return std::make_unique<Session>(Session::Services{
            .defaults = store(),
            .chooser = chooser,
            .clock = [clock = clock] { return clock->now; },
            .workers = std::move(workers),
        });
    }

    // What the session stored, read through a second handle on the same file.
    QVariant stored(const char* key) const {
        auto settings = store();
        return settings->value(key);
    }

    // Every photo written by makeTrip must be byte-identical at the end of each test.
    void TearDown() override;

    // A photo folder "Trip" with the given photo names (1200 by 800, grey) and a mark; the
    // session is pointed at both through its settings.
    std::filesystem::path makeTrip(const std::vector<std::string>& names, int grey = 128);

    std::map<std::filesystem::path, std::string> originals;
};

inline KeyPress returnKey() {
    return {Qt::Key_Return, Qt::NoModifier, "\r"};
}

// Waits until the current photo is on the stage or found unreadable, as a user looks before
// stamping, delivering the reports that arrive meanwhile; copies go on being written.
void waitForStage(const ReviewQueue& queue);

} // namespace orvane::test
