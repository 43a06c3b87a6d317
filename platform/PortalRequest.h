#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QEventLoop>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace orvane {

// One pattern of a file-chooser filter: kind 0 is a glob such as "*.svg", kind 1 a MIME type.
struct PortalFilterPattern {
    uint kind = 0;
    QString pattern{};
};

// A named filter as the file-chooser portal takes it, signature (sa(us)).
struct PortalFilter {
    QString name{};
    QList<PortalFilterPattern> patterns{};
};

using PortalFilters = QList<PortalFilter>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilterPattern& pattern);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilterPattern& pattern);
QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilter& filter);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilter& filter);

// One OpenFile request to the desktop's file-chooser portal, from the call to the user's
// answer. The portal answers twice: at once with the request's object, later with a Response
// signal on that object when the user is done with the dialog.
class PortalRequest : public QObject {
    Q_OBJECT

public:
    enum class Outcome { chosen, cancelled, failed };
    struct Answer {
        Outcome outcome = Outcome::failed;
        QStringList uris{};
    };

    explicit PortalRequest(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalRequest() override;

    // Asks the portal and waits in a local event loop until the user answers, the portal
    // reports an error or the portal leaves the bus. The application's windows take no input
    // meanwhile, as under a modal dialog of its own. `options` gets its handle_token here.
    Answer openFile(const QString& parentWindow, const QString& title, QVariantMap options);

private Q_SLOTS:
    void response(uint code, const QVariantMap& results);

private:
    void listen(const QString& path);
    void stopListening();
    void finish(Answer answer);

    QDBusConnection bus_;
    QString path_{};
    std::optional<Answer> answer_{};
    QEventLoop loop_{};
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::PortalFilterPattern)
Q_DECLARE_METATYPE(orvane::PortalFilter)
