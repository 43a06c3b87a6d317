/*
 * Implements the fake portal as a virtual D-Bus object at the portal's path, on its own
 * connection, with a thread of its own. It answers Settings.Read for the colour scheme and
 * FileChooser.OpenFile, recording every OpenFile call and answering as the scripted Answer says.
 * The test thread sets the answer, reads the calls and changes the scheme, while messages are
 * handled on the other thread; one mutex guards the state both sides touch.
 */
#include "FakePortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>

namespace orvane::test {
namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString fileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Reads a(sa(us)) by hand, independently of how the application writes it.
QString describeFilters(const QVariant& value) {
    // Any other signature yields text beginning "wrong signature", which makes a comparison with
    // the expected filters fail.
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(sa(us))")) {
        return QStringLiteral("wrong signature ") + argument.currentSignature();
    }
    QStringList filters;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString name;
        QStringList patterns;
        argument.beginStructure();
        argument >> name;
        argument.beginArray();
        while (!argument.atEnd()) {
            uint kind = 0;
            QString pattern;
            argument.beginStructure();
            argument >> kind >> pattern;
            argument.endStructure();
            // Each rule becomes kind and pattern: (0, "*.svg") gives "0 *.svg". Rules are joined
            // with ", " and filters with "; ".
            patterns << QString::number(kind) + u' ' + pattern;
        }
        argument.endArray();
        argument.endStructure();
        filters << name + QStringLiteral(": ") + patterns.join(QStringLiteral(", "));
    }
    argument.endArray();
    return filters.join(QStringLiteral("; "));
}

} // namespace

class FakePortal::Object : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        if (message.interface() == settings && message.member() == QLatin1String("Read")) {
            return read(message, bus);
        }
        if (message.interface() == fileChooser && message.member() == QLatin1String("OpenFile")) {
            return openFile(message, bus);
        }
        // Returning false leaves every other interface and method unhandled by this object.
        return false;
    }

    QString introspect(const QString&) const override { return {}; }

    // Guards answer, calls and colorScheme, which are written from the test thread and read while
    // handling messages.
    mutable QMutex mutex;
    Answer answer;
    std::vector<OpenFileCall> calls;
    uint colorScheme = 0;

private:
    bool read(const QDBusMessage& message, const QDBusConnection& bus) {
        const QVariantList args = message.arguments();
        // Any other namespace, key or argument count gets a NotFound error reply, and the message
        // still counts as handled.
        if (args.size() != 2 || args[0].toString() != appearance ||
            args[1].toString() != colorSchemeKey) {
            bus.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                         QStringLiteral("no such setting")));
            return true;
        }
        const QMutexLocker lock(&mutex);
        // Read wraps the value in one variant more than its signature says, as the portal does.
        bus.send(message.createReply(QVariant::fromValue(
            QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(colorScheme)))))));
        return true;
    }

    bool openFile(const QDBusMessage& message, const QDBusConnection& bus) {
        const QVariantList args = message.arguments();
        // A call with the wrong number of arguments is not handled and is not recorded.
        if (args.size() != 3) {
            return false;
        }
        OpenFileCall call{.parentWindow = args[0].toString(),
                          .title = args[1].toString(),
                          .options = qdbus_cast<QVariantMap>(args[2])};
        if (call.options.contains(QStringLiteral("filters"))) {
            // The filters are taken out of the options, so comparing the options leaves them out.
            call.filters = describeFilters(call.options.take(QStringLiteral("filters")));
        }
        // The request path follows the sender's unique name: ":1.42" loses its colon and turns
        // dots into underscores, giving ".../request/1_42/" followed by the handle token.
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/") +
                                sender + u'/' +
                                call.options.value(QStringLiteral("handle_token")).toString();

        const QMutexLocker lock(&mutex);
        // The call is recorded before any reply, so failing and leaving answers appear in calls()
        // too.
        calls.push_back(call);
        // Without a code the caller gets a D-Bus error instead of a request path.
        if (!answer.code) {
            bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                              QStringLiteral("scripted failure")));
            return true;
        }
        // The request path goes out as the reply before any Response, so the caller knows the
        // request before its answer arrives.
        bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        if (answer.leaves) {
            // Dropping the service name while the request is open means no Response ever comes.
            // The connection is copied because bus is const.
            QDBusConnection(bus).unregisterService(service);
            return true;
        }
        // The user's answer, later, on the request's own object.
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        // Response carries the code and a map holding the URIs under "uris".
        response << *answer.code << QVariantMap{{QStringLiteral("uris"), answer.uris}};
        bus.send(response);
        return true;
    }
};

// The object's address makes each connection name distinct, so several fakes or reconnects do not
// collide.
FakePortal::FakePortal(uint colorScheme)
    : connectionName_(QStringLiteral("fake-portal-%1").arg(quintptr(this)))
    , bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_))
    , object_(std::make_unique<Object>()) {
    object_->colorScheme = colorScheme;
    thread_.start();
    // The object is moved to its own thread so that messages are handled away from the main thread
    // while it waits in a blocking call.
    object_->moveToThread(&thread_);
    // The service name is claimed only after the object is in place. Either failing aborts the
    // test run.
    if (!bus_.registerVirtualObject(path, object_.get()) || !bus_.registerService(service)) {
        qFatal("The fake portal could not take its place on the bus");
    }
}

// Leaves the bus in reverse order (name, object, connection), then stops the thread once nothing
// more can arrive.
FakePortal::~FakePortal() {
    bus_.unregisterService(service);
    bus_.unregisterObject(path);
    QDBusConnection::disconnectFromBus(connectionName_);
    thread_.quit();
    thread_.wait();
}

void FakePortal::answerWith(Answer answer) {
    const QMutexLocker lock(&object_->mutex);
    object_->answer = std::move(answer);
}

std::vector<FakePortal::OpenFileCall> FakePortal::calls() const {
    const QMutexLocker lock(&object_->mutex);
    return object_->calls;
}

void FakePortal::setColorScheme(uint scheme) {
    {
        // The lock is released before the signal is sent, so handling a Read that the signal
        // prompts does not wait on it.
        const QMutexLocker lock(&object_->mutex);
        object_->colorScheme = scheme;
    }
    QDBusMessage changed =
        QDBusMessage::createSignal(path, settings, QStringLiteral("SettingChanged"));
    // SettingChanged wraps the value in one variant, where Read wraps it in two.
    changed << appearance << colorSchemeKey << QVariant::fromValue(QDBusVariant(QVariant(scheme)));
    bus_.send(changed);
}

} // namespace orvane::test
