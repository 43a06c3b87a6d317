// Runs the desktop portal tests on a private session bus, started here before the application
// first looks for one, so that the user's own desktop takes no part.
#include "support/TempDir.h"

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A bus daemon of the tests' own that knows no services but those that connect to it, so that
// no real portal can be started on demand. It ends with the tests, even when they crash.
class PrivateBus {
public:
    PrivateBus() {
        const auto config = dir_.write("bus.conf", R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" + dir_.path().string() + R"(</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        const std::string configOption = "--config-file=" + config.string();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], STDOUT_FILENO);
            // Its complaints about limits it may not raise are of no interest here.
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            execlp("dbus-daemon", "dbus-daemon", configOption.c_str(), "--print-address",
                   "--nofork", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') {
            address_ += c;
        }
        close(out[0]);
    }

    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    const std::string& address() const { return address_; }

private:
    orvane::test::TempDir dir_;
    pid_t pid_ = -1;
    std::string address_;
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Listing the tests, as the build does, needs no bus.
    const bool listing = GTEST_FLAG_GET(list_tests);
    std::optional<PrivateBus> bus;
    if (!listing) {
        bus.emplace();
        if (bus->address().empty()) {
            std::fprintf(stderr,
                         "Could not start a private D-Bus daemon (is dbus-daemon installed?)\n");
            return 1;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus->address()));
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    return RUN_ALL_TESTS();
}
