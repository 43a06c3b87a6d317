// Starts the application as the orvane program does, changes two settings as a user would,
// prints how it named itself and where its settings went, and quits.
#include "app/Application.h"
#include "app/Identity.h"
#include "session/Session.h"

#include <QApplication>
#include <QIcon>
#include <QTextStream>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvane::Identity::apply();
    orvane::Application orvane;
    QTimer::singleShot(0, &app, [&orvane] {
        orvane::Session& session = orvane.session();
        session.confirmHelpSeen();
        session.setNamePattern(QStringLiteral("{name}-probe"));
        QTextStream out(stdout);
        out << "name=" << QApplication::applicationName() << '\n'
            << "organization=" << QApplication::organizationName() << '\n'
            << "desktop=" << QGuiApplication::desktopFileName() << '\n'
            << "version=" << QApplication::applicationVersion() << '\n'
            << "icon=" << (QApplication::windowIcon().isNull() ? "none" : "set") << '\n'
            << "settings=" << session.defaults().fileName() << '\n';
        QApplication::quit();
    });
    return orvane.run();
}
