#include "platform/Revealer.h"
#include "support/TempDir.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace orvane;

namespace {

// PATH set for the life of the object, and put back after.
class PathVariable {
public:
    explicit PathVariable(const QByteArray& value)
        : before_(qgetenv("PATH")) {
        qputenv("PATH", value);
    }
    ~PathVariable() { qputenv("PATH", before_); }

private:
    QByteArray before_;
};

} // namespace

TEST(DesktopRevealer, SaysSoWhenNothingCanShowTheFolder) {
    DesktopRevealer revealer;
    test::TempDir dir;
    const QString empty = QString::fromStdString((dir / "empty").string());
    std::filesystem::create_directory(dir / "empty");
    const QString missing = QString::fromStdString((dir / "gone").string());
    // A folder that is not there; a folder on a desktop without a file manager or a handler.
    for (const QString& path : {missing, QString::fromStdString(dir.path().string())}) {
        const PathVariable path_(empty.toLocal8Bit());
        bool failed = false;
        revealer.reveal(path, [&failed] { failed = true; });
        EXPECT_TRUE(QTest::qWaitFor([&failed] { return failed; }, 10000)) << path.toStdString();
    }
}
