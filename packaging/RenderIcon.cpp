// Writes the application icon into a hicolor icon theme folder: the scalable SVG and a PNG at
// each of the usual sizes, all drawn from the logo's own outlines.
#include "design/Logo.h"
#include "design/Metrics.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <cstdio>

namespace {

bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("Usage: orvane-render-icon HICOLOR_DIR ICON_NAME\n", stderr);
        return 2;
    }
    // Images only: no window system needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);

    const QString scalable = root.filePath(QStringLiteral("scalable/apps"));
    if (!QDir().mkpath(scalable) || !writeText(scalable + u'/' + name + QStringLiteral(".svg"),
                                               orvane::design::Logo::iconSVG())) {
        std::fprintf(stderr, "orvane-render-icon: cannot write into %s\n", qPrintable(scalable));
        return 1;
    }
    for (const int side : orvane::design::Metrics::appIconSides) {
        const QString folder = root.filePath(QStringLiteral("%1x%1/apps").arg(side));
        const QString file = folder + u'/' + name + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !orvane::design::Logo::iconImage(side).save(file, "PNG")) {
            std::fprintf(stderr, "orvane-render-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
