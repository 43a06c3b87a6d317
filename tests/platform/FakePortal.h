#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

namespace orvane::test {

// A stand-in for the desktop portal on the tests' private session bus: its file chooser and
// its appearance settings. It has a bus connection and a thread of its own, as the portal's
// own process would, so that blocking calls to it from the main thread are answered.
class FakePortal {
public:
    // What one OpenFile call asked for.
    struct OpenFileCall {
        QString parentWindow{};
        QString title{};
        QVariantMap options{}; // "filters" left out: see `filters`
        // The filters as text, "SVG images: 0 *.svg, 0 *.SVG", with their D-Bus signature
        // checked; empty when there were none.
        QString filters{};
    };

    // How OpenFile answers: a Response with this code and these URIs, or, without a code, a
    // D-Bus error. One that leaves gives the request's object and then leaves the bus
    // instead of responding, as a portal that crashes with its dialog open.
    struct Answer {
        std::optional<uint> code{};
        QStringList uris{};
        bool leaves = false;
    };

    explicit FakePortal(uint colorScheme = 0);
    ~FakePortal();
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    void answerWith(Answer answer);
    std::vector<OpenFileCall> calls() const;

    // Stores the desktop's colour scheme and announces the change as the portal does.
    void setColorScheme(uint scheme);

private:
    class Object;

    QString connectionName_;
    QDBusConnection bus_;
    QThread thread_;
    std::unique_ptr<Object> object_;
};

} // namespace orvane::test
