/*
 * Carries one OpenFile call to the desktop's file-chooser portal and waits for its answer in a
 * nested event loop. openFile picks a fresh handle_token, starts listening for Response on the
 * path the portal is predicted to use, watches for the portal leaving the bus, and only then makes
 * the call asynchronously; the call's reply can move the listener to the path the portal actually
 * returned. Whichever comes first, a Response, a call error or the portal's departure, goes to
 * finish, which keeps that answer alone and quits the loop. The D-Bus operators let filters travel
 * inside the options map.
 */
#include "platform/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QWidget>

namespace orvane {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString fileChooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString requestRoot = QStringLiteral("/org/freedesktop/portal/desktop/request/");

void registerTypes() {
    // The static local runs the lambda once, so later requests register nothing again.
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalFilterPattern>();
        qDBusRegisterMetaType<QList<PortalFilterPattern>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<PortalFilters>();
        return true;
    }();
    (void)registered;
}

// Unique within the process; the request's path also carries the connection's name.
QString nextToken() {
    static uint count = 0;
    // Tokens run "orvane1", "orvane2" and so on.
    return QStringLiteral("orvane%1").arg(++count);
}

// Where the portal puts the request: the sender's unique name without its colon and with
// underscores for dots, then the token.
QString predictedPath(const QString& uniqueName, const QString& token) {
    // Worked example: unique name ":1.42" and token "orvane3" give
    // ".../desktop/request/1_42/orvane3".
    QString sender = uniqueName;
    if (sender.startsWith(u':')) {
        sender.remove(0, 1);
    }
    sender.replace(u'.', u'_');
    return requestRoot + sender + u'/' + token;
}

} // namespace

// Written as a (us) structure; the field order must match that signature.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilterPattern& pattern) {
    argument.beginStructure();
    argument << pattern.kind << pattern.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilterPattern& pattern) {
    argument.beginStructure();
    argument >> pattern.kind >> pattern.pattern;
    argument.endStructure();
    return argument;
}

// The (sa(us)) structure; the pattern list goes out through the list type registered above.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilter& filter) {
    argument.beginStructure();
    argument << filter.name << filter.patterns;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilter& filter) {
    argument.beginStructure();
    argument >> filter.name >> filter.patterns;
    argument.endStructure();
    return argument;
}

PortalRequest::PortalRequest(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus)) {
    registerTypes();
}

PortalRequest::~PortalRequest() {
    stopListening();
}

PortalRequest::Answer PortalRequest::openFile(const QString& parentWindow, const QString& title,
                                              QVariantMap options) {
    // Cleared so that a second call on the same object is not met with its first answer, which
    // finish would otherwise keep.
    answer_.reset();
    const QString token = nextToken();
    // `options` is a by-value copy, so the caller's map is unchanged.
    options.insert(QStringLiteral("handle_token"), token);
    // Listening before the call, so that a quick answer is not missed.
    listen(predictedPath(bus_.baseService(), token));
    // A portal that quits with its dialog open would never answer.
    QDBusServiceWatcher portalGone(portalService, bus_,
                                   QDBusServiceWatcher::WatchForUnregistration);
    // The watcher lives on the stack, so it reports only during this call.
    connect(&portalGone, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { finish({.outcome = Outcome::failed}); });

    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, fileChooserInterface, "OpenFile");
    call << parentWindow << title << options;
    // Its reply is delivered by the nested loop below, not before the loop runs.
    QDBusPendingCallWatcher pending(bus_.asyncCall(call));
    connect(&pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError()) {
                    finish({.outcome = Outcome::failed});
                    return;
                }
                // A portal older than handle_token answers on a path of its own.
                const QString handle = reply.value().path();
                // Moves only when no answer has come yet and the portal named a path other than
                // the predicted one.
                if (!answer_ && !handle.isEmpty() && handle != path_) {
                    stopListening();
                    listen(handle);
                }
            });
    // Stands for the portal's dialog among the application's windows, unseen, so that they
    // are blocked as under a dialog of the application's own.
    QWidget modal;
    // The widget is shown but never drawn; ApplicationModal then blocks input to every other
    // window of the application.
    modal.setAttribute(Qt::WA_DontShowOnScreen);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    // Skipped once an answer is in: quit before exec has no effect, so the loop would never end.
    if (!answer_) {
        loop_.exec();
    }
    modal.hide();
    stopListening();
    // Without an answer the default Answer, outcome failed, is returned.
    return answer_.value_or(Answer{});
}

void PortalRequest::response(uint code, const QVariantMap& results) {
    // Code 0 carries the chosen "uris"; 1 is a cancel; any other code counts as failed.
    switch (code) {
    case 0:
        finish({.outcome = Outcome::chosen,
                .uris = results.value(QStringLiteral("uris")).toStringList()});
        return;
    case 1:
        finish({.outcome = Outcome::cancelled});
        return;
    default:
        finish({.outcome = Outcome::failed});
        return;
    }
}

// The slot is named by string, so its (uint, QVariantMap) signature must match the Response
// signal's arguments.
void PortalRequest::listen(const QString& path) {
    path_ = path;
    bus_.connect(portalService, path_, requestInterface, QStringLiteral("Response"), this,
                 SLOT(response(uint, QVariantMap)));
}

void PortalRequest::stopListening() {
    // An empty path means nothing is connected, so both openFile and the destructor can call this.
    if (path_.isEmpty()) {
        return;
    }
    bus_.disconnect(portalService, path_, requestInterface, QStringLiteral("Response"), this,
                    SLOT(response(uint, QVariantMap)));
    path_.clear();
}

void PortalRequest::finish(Answer answer) {
    // Only the first answer counts; later ones, such as the portal leaving after a Response, are
    // dropped.
    if (answer_) {
        return;
    }
    answer_ = std::move(answer);
    loop_.quit();
}

} // namespace orvane
