#pragma once

#include "engine/Bitmap.h"
#include "engine/Geometry.h"
#include "engine/Placement.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

namespace orvane {

class MarkRasters;
class PlacementEditor;
class ReviewQueue;
class Session;
namespace design {
class ErrorLine;
class Spinner;
} // namespace design

// Where the photo is shown and the mark placed: the preview fitted into the area, the crop
// marks, the snapping guides and the mark exactly where the stamped copy will have it; a
// spinner while the preview is decoded, and for a photo that cannot be read the engine's
// sentence in its place, with nothing to draw on or drag. A drag
// anywhere in the area moves the mark by the pointer's movement (Shift locks the larger axis),
// as one undo step. Reports the fitted photo rectangle to the editor for keyboard nudges.
class StageArea : public QWidget {
    Q_OBJECT

public:
    explicit StageArea(Session& session, QWidget* parent = nullptr);
    ~StageArea() override;

    // The photo's rectangle in this area (points), fitted with the stage's inset.
    static QRectF photoRect(Size photo, QSizeF area);
    QRectF photoRect() const;

    // The mark's rectangle on screen: its rectangle in the photo's pixels by the size rule,
    // scaled by the photo rectangle's points per pixel and moved onto it.
    static QRectF markRect(const Placement& placement, Size photo, double aspect,
                           const QRectF& photoRect);
    // The session's mark as it is drawn now; none when no mark is drawn.
    std::optional<QRectF> markRect() const;

    // The placement when the current drag began; none between drags.
    const std::optional<Placement>& dragStart() const { return dragStart_; }
    design::Spinner* spinner() const { return spinner_; }
    // Shown in place of a photo that cannot be read.
    design::ErrorLine* problem() const { return problem_; }

    // "Mark at 84% across, 92% down" for assistive technology.
    static QString positionDescription(const Placement& placement);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A rendering kept until what it was made from changes.
    // The preview scaled to the photo rectangle's device pixels; emptied when the preview
    // changes.
    struct ScaledPreview {
        bool made = false;
        QSize devicePixels;
        QImage image;
    };
    // The scaled preview with the snapping guides drawn over it. Guides blend with what is
    // under them, so over an opaque photo they can be drawn once instead of on every frame;
    // the layer then holds the only scaled pixels.
    struct PhotoLayer {
        bool made = false;
        QRectF photo;
        int snapMode = 0;
        double gridStep = 0;
        QImage image;
        bool hasGuides = false;
    };
    // A raster as it arrived, in the format the painter draws without converting.
    struct MarkSprite {
        std::shared_ptr<std::uint8_t[]> pixels; // identifies the raster
        QImage image;
    };

    void previewChanged();
    void placementChanged();
    void repaintMark();
    void photoChanged();
    void reportPhotoRect();
    void placeSpinner();
    void placeProblem();
    void endDrag();
    void drawGuides(QPainter& painter, const QRectF& photo) const;
    void drawMark(QPainter& painter, const QRectF& mark) const;
    // Made on first use and kept while their sources stay the same.
    const PhotoLayer& photoLayer(const QRectF& photo, qreal ratio) const;
    const QImage& scaledPreview(QSize devicePixels, qreal ratio) const;
    const QImage& sprite(const Bitmap& pixels, qreal ratio) const;

    Session& session_;
    PlacementEditor& editor_;
    ReviewQueue& queue_;
    MarkRasters& rasters_;
    design::Spinner* spinner_;
    design::ErrorLine* problem_;
    std::optional<Placement> dragStart_;
    std::optional<QPointF> pressedAt_; // where the left button went down
    QRectF shownMark_;                 // the mark's last requested area, to repaint it
    mutable ScaledPreview preview_;
    mutable PhotoLayer layer_;
    mutable MarkSprite sprite_;
};

} // namespace orvane
