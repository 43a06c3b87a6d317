// Orvane: watermark a folder of photos by hand with an SVG mark.
#include "app/Application.h"
#include "app/Identity.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvane::Identity::apply();
    orvane::Application orvane;
    return orvane.run();
}
