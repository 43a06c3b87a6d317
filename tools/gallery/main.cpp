// Renders every control and screen in light and dark at 1x and 2x into a folder, for eyes.
#include "design/Font.h"
#include "tools/gallery/Gallery.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    if (argc != 2) {
        QTextStream(stderr) << "usage: orvane-gallery FOLDER\n";
        return 2;
    }
    // Rendering needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    orvane::design::Font::installApplicationFont();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    std::vector<orvane::gallery::Shot> shots = orvane::gallery::designShots();
    for (auto& shot : orvane::gallery::screenShots()) {
        shots.push_back(std::move(shot));
    }
    const QStringList files = orvane::gallery::write(shots, folder);
    if (files.isEmpty()) {
        QTextStream(stderr) << "orvane-gallery: cannot write into " << folder << "\n";
        return 1;
    }
    QTextStream(stdout) << files.size() << " pictures in " << folder << "\n";
    return 0;
}
