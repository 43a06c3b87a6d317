#pragma once

#include "design/Palette.h"
#include "tools/gallery/Gallery.h"

#include <QColor>
#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

// What the control tests read off the gallery's shots: a token's colour, colours compared with
// a tolerance for antialiasing, and a colour laid over another.
namespace orvane::test {

inline QRgb rgb(design::Token token, design::ColorScheme scheme) {
    return token.resolved(scheme).rgb();
}

// Whether two colours differ by at most `tolerance` in every channel.
inline ::testing::AssertionResult near(QRgb actual, QRgb expected, int tolerance = 2) {
    const bool ok = std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
                    std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
                    std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
    if (ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << QColor(actual).name().toStdString() << " is not "
                                         << QColor(expected).name().toStdString();
}

inline QRgb blend(QRgb over, QRgb under, double alpha) {
    const auto mix = [alpha](int a, int b) {
        return static_cast<int>(a * alpha + b * (1 - alpha) + 0.5);
    };
    return qRgb(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)),
                mix(qBlue(over), qBlue(under)));
}

// The gallery's design shot of that name.
inline const gallery::Shot& shot(const QString& name) {
    static const std::vector<gallery::Shot> shots = gallery::designShots();
    for (const auto& s : shots) {
        if (s.name == name) {
            return s;
        }
    }
    throw std::runtime_error("no shot " + name.toStdString());
}

} // namespace orvane::test
