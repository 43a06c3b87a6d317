#include "design/Logo.h"
#include "design/Metrics.h"
#include "design/Palette.h"

#include <QPainter>
#include <QSvgRenderer>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::design;

TEST(AppIcon, BitmapsAreTheLogoInItsLightColoursOnClear) {
    for (const int side : Metrics::appIconSides) {
        SCOPED_TRACE(side);
        const QImage image = Logo::iconImage(side);
        EXPECT_EQ(image.size(), QSize(side, side));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        if (side >= 64) {
            // The middle of the card's picture, in the accent.
            const QPoint middle(side * 500 / 1024, side * 410 / 1024);
            EXPECT_EQ(image.pixelColor(middle).rgb(),
                      Palette::accent.resolved(ColorScheme::light).rgb());
        }
    }
}

TEST(Logo, KeepsItsSignatureWholeAtTheBrandsSize) {
    // At 26 and 32 pixels the signature is a line across the card's lower margin, lighter than
    // the card about it, not a few specks: at least a pixel in most columns it spans.
    for (const int side : {26, 32}) {
        SCOPED_TRACE(side);
        const QImage image = Logo::iconImage(side);
        const QRgb foreground = Palette::foreground.resolved(ColorScheme::light).rgb();
        int columns = 0;
        for (int x = side * 590 / 1024; x <= side * 860 / 1024; ++x) {
            for (int y = side * 700 / 1024; y <= side * 800 / 1024; ++y) {
                if (qGray(image.pixel(x, y)) - qGray(foreground) > 60) {
                    ++columns;
                    break;
                }
            }
        }
        const int span = side * 860 / 1024 - side * 590 / 1024 + 1;
        EXPECT_GE(columns, span * 3 / 4);
    }
}

TEST(AppIcon, TheScalableIconDrawsLikeTheBitmaps) {
    constexpr int side = 256;
    QSvgRenderer renderer(Logo::iconSVG().toUtf8());
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 1024, 1024));
    QImage drawn(side, side, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();

    // Apart from a few antialiased edge pixels, the same colours in the same places: a wrong
    // fill rule, colour or scale would differ over whole areas.
    const QImage bitmap = Logo::iconImage(side);
    int differing = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = bitmap.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            differing += d > 24 ? 1 : 0;
        }
    }
    EXPECT_LT(differing, side * side / 100);
}
