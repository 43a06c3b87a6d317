#pragma once

#include "design/Palette.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace orvane::gallery {

// One picture of the gallery: a widget in one state, made fresh for every rendering.
struct Shot {
    QString name;
    std::function<std::unique_ptr<QWidget>()> make;
    QSize size; // empty: the widget's own size hint
    // What comes in the background after the widget is first drawn (the mark's rasters), waited
    // for before the picture is taken; none: nothing.
    std::function<void()> settle{};
};

// Every control in each of its states, the brand, and the sheets that show them together.
std::vector<Shot> designShots();

// The window and the screens, on a session of their own with sample data.
std::vector<Shot> screenShots();

// Renders a widget in one appearance at one device pixel ratio, on the background colour.
QImage render(QWidget& widget, design::ColorScheme scheme, qreal devicePixelRatio, QSize size = {});
QImage render(const Shot& shot, design::ColorScheme scheme, qreal devicePixelRatio);

// The file name of a shot's rendering, such as "button-primary-hover-dark@2x.png".
QString fileName(const QString& shot, design::ColorScheme scheme, qreal devicePixelRatio);

// Writes every shot in light and dark at 1x and 2x into `folder` as PNG files; returns the
// files written, or an empty list when the folder cannot be made or a file not written.
QStringList write(const std::vector<Shot>& shots, const QString& folder);

} // namespace orvane::gallery
