#include "screens/StageArea.h"

#include "design/Accessibility.h"
#include "design/ErrorLine.h"
#include "design/Palette.h"
#include "design/Shapes.h"
#include "design/Spinner.h"
#include "engine/PlacementGeometry.h"
#include "engine/photo/Resampling.h"
#include "screens/CenterLines.h"
#include "screens/CropMarks.h"
#include "screens/FitRect.h"
#include "screens/GridLines.h"
#include "screens/StageMetrics.h"
#include "session/MarkRasters.h"
#include "session/Session.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QSysInfo>
#include <cmath>

namespace orvane {
namespace {

using SnapMode = PlacementEditor::SnapMode;

// Room around a repainted mark for antialiased edges and rounding to device pixels.
constexpr qreal markRepaintMargin = 2;

// A preview's or a mark raster's pixels as an image, sharing them (valid while `bitmap` lives).
QImage wrapped(const Bitmap& bitmap) {
    if (bitmap.empty() || (bitmap.channels != 3 && bitmap.channels != 4)) {
        return {};
    }
    return QImage(
        bitmap.pixels.get(), bitmap.width, bitmap.height, static_cast<qsizetype>(bitmap.stride),
        bitmap.channels == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888_Premultiplied);
}

// `preview` resampled to `size` in the 32-bit format the painter draws without converting:
// opaque for an RGB preview, premultiplied for RGBA. The resampler writes the image's memory
// directly where the byte order allows it.
QImage scaledTo(const Bitmap& preview, QSize size) {
    if (preview.empty() || size.isEmpty()) {
        return {};
    }
    const bool opaque = preview.channels == 3;
    QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        // Borrowed for the call only; the image keeps its memory.
        Bitmap target{image.width(), image.height(), 4,
                      static_cast<std::size_t>(image.bytesPerLine()),
                      std::shared_ptr<std::uint8_t[]>(image.bits(), [](std::uint8_t*) {})};
        return resampleInto(preview, target, PixelOrder::bgra) ? image : QImage();
    }
    return wrapped(resampled(preview, size.width(), size.height())).convertToFormat(image.format());
}

int percent(double fraction) {
    return static_cast<int>(geometry::roundHalfAway(fraction * 100));
}

} // namespace

StageArea::StageArea(Session& session, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , editor_(session.editor())
    , queue_(session.queue())
    , rasters_(session.markRasters())
    , spinner_(new design::Spinner(design::Palette::accent, this))
    , problem_(new design::ErrorLine({}, this)) {
    design::Accessibility::setRole(this, QAccessible::Canvas);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::OpenHandCursor);
    // Where the keyboard rests for the review's keys; a click here takes it from a control.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("Photo with mark"));
    // The spinner only shows; drags that start on it belong to the stage.
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    problem_->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(&queue_, &ReviewQueue::previewChanged, this, &StageArea::previewChanged);
    connect(&editor_, &PlacementEditor::placementChanged, this, &StageArea::placementChanged);
    connect(&queue_, &ReviewQueue::photoSizeChanged, this, &StageArea::photoChanged);
    connect(&rasters_, &MarkRasters::drawn, this, &StageArea::repaintMark);
    for (const auto guides :
         {&PlacementEditor::snapModeChanged, &PlacementEditor::gridStepChanged}) {
        connect(&editor_, guides, this,
                [this] { update(photoRect().toAlignedRect().adjusted(-1, -1, 1, 1)); });
    }
    previewChanged();
    placementChanged();
}

StageArea::~StageArea() = default;

QSize StageArea::sizeHint() const {
    constexpr int side = 400;
    return {side, side};
}

QRectF StageArea::photoRect(Size photo, QSizeF area) {
    const Rect r = fitRect(photo, {area.width(), area.height()}, stage::photoInset);
    return {r.x, r.y, r.width, r.height};
}

QRectF StageArea::photoRect() const {
    // A photo that cannot be read has no place on the stage: nothing is drawn or moved there.
    if (queue_.previewState() == ReviewQueue::PreviewState::unreadable) {
        return {};
    }
    return photoRect(queue_.photoSize(), QSizeF(size()));
}

QRectF StageArea::markRect(const Placement& placement, Size photo, double aspect,
                           const QRectF& photoRect) {
    const Rect mark = geometry::markRect(placement, photo, aspect);
    const double k = photoRect.width() / photo.width; // points per photo pixel, both axes
    return {photoRect.left() + mark.x * k, photoRect.top() + mark.y * k, mark.width * k,
            mark.height * k};
}

std::optional<QRectF> StageArea::markRect() const {
    const QRectF photo = photoRect();
    const std::optional<MarkFacts>& mark = session_.markFacts();
    if (!mark || !(photo.width() > 0)) {
        return std::nullopt;
    }
    return markRect(editor_.placement(), queue_.photoSize(), mark->aspect, photo);
}

QString StageArea::positionDescription(const Placement& placement) {
    return QStringLiteral("Mark at %1% across, %2% down")
        .arg(percent(placement.centerX))
        .arg(percent(placement.centerY));
}

void StageArea::previewChanged() {
    preview_ = {};
    layer_ = {};
    const ReviewQueue::PreviewState state = queue_.previewState();
    spinner_->setVisible(state == ReviewQueue::PreviewState::loading);
    problem_->setMessage(queue_.previewProblem());
    problem_->setVisible(state == ReviewQueue::PreviewState::unreadable);
    placeProblem();
    // The photo's rectangle comes and goes with whether it can be read.
    photoChanged();
}

void StageArea::placementChanged() {
    setAccessibleDescription(positionDescription(editor_.placement()));
    // Only where the mark was and where it is now need drawing again.
    const QRectF now = markRect().value_or(QRectF());
    const qreal m = markRepaintMargin;
    update(shownMark_.united(now).adjusted(-m, -m, m, m).toAlignedRect());
    shownMark_ = now;
}

void StageArea::repaintMark() {
    const qreal m = markRepaintMargin;
    update(shownMark_.adjusted(-m, -m, m, m).toAlignedRect());
}

void StageArea::photoChanged() {
    reportPhotoRect();
    shownMark_ = markRect().value_or(QRectF());
    update();
}

void StageArea::reportPhotoRect() {
    const QRectF r = photoRect();
    editor_.setDisplayedPhotoRect({r.x(), r.y(), r.width(), r.height()});
}

void StageArea::placeSpinner() {
    const QSize side = spinner_->sizeHint();
    spinner_->setGeometry(
        QRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side));
}

// In the middle, as wide as the sentence or the room inside the photo's inset, as tall as its
// lines at that width.
void StageArea::placeProblem() {
    const int room = std::max(0, width() - 2 * static_cast<int>(stage::photoInset));
    const int side = std::min(problem_->sizeHint().width(), room);
    const int tall = problem_->heightForWidth(side);
    problem_->setGeometry((width() - side) / 2, (height() - tall) / 2, side, tall);
}

void StageArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSpinner();
    placeProblem();
    photoChanged();
}

void StageArea::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeSpinner();
    placeProblem();
    reportPhotoRect();
}

void StageArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressedAt_ = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void StageArea::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF moved = event->position() - *pressedAt_;
    qreal dx = moved.x();
    qreal dy = moved.y();
    // A drag begins after one point of movement; a click moves nothing.
    if (!dragStart_ && std::hypot(dx, dy) < 1) {
        return;
    }
    if (!dragStart_) {
        dragStart_ = editor_.placement();
        editor_.beginGesture(); // one undo step for the whole drag
    }
    const QRectF photo = photoRect();
    if (!(photo.width() > 0)) {
        return;
    }
    // The modifiers as they are at this event, so the lock can switch axes mid-drag.
    if (event->modifiers() & Qt::ShiftModifier) {
        if (std::abs(dx) >= std::abs(dy)) {
            dy = 0;
        } else {
            dx = 0;
        }
    }
    Placement next = editor_.placement();
    next.centerX = dragStart_->centerX + dx / photo.width();
    next.centerY = dragStart_->centerY + dy / photo.height();
    editor_.change(next);
}

void StageArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    endDrag();
}

void StageArea::endDrag() {
    pressedAt_.reset();
    setCursor(Qt::OpenHandCursor);
    if (dragStart_) {
        dragStart_.reset();
        editor_.endGesture();
    }
}

void StageArea::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hidden stage gets no release; a gesture left open would merge every later edit into
    // one undo step.
    endDrag();
}

void StageArea::paintEvent(QPaintEvent*) {
    const QRectF photo = photoRect();
    if (!(photo.width() > 0 && photo.height() > 0)) {
        return;
    }
    QPainter painter(this);
    bool guidesDrawn = false;
    if (!queue_.preview().empty()) {
        const PhotoLayer& layer = photoLayer(photo, design::Shapes::deviceRatio(painter));
        painter.drawImage(photo.topLeft(), layer.image);
        guidesDrawn = layer.hasGuides;
    }
    CropMarks{photo, stage::cropOvershoot, stage::cropLength}.draw(painter);
    if (!guidesDrawn) {
        drawGuides(painter, photo);
    }
    if (const auto mark = markRect()) {
        drawMark(painter, *mark);
    }
}

void StageArea::drawGuides(QPainter& painter, const QRectF& photo) const {
    switch (editor_.snapMode()) {
    case SnapMode::grid:
        GridLines{photo, editor_.gridStep() / 100}.draw(painter);
        break;
    case SnapMode::center:
        CenterLines{photo}.draw(painter);
        break;
    case SnapMode::free:
        break;
    }
}

const StageArea::PhotoLayer& StageArea::photoLayer(const QRectF& photo, qreal ratio) const {
    const int snap = static_cast<int>(editor_.snapMode());
    const double step = editor_.gridStep();
    const QSize pixels(static_cast<int>(std::lround(photo.width() * ratio)),
                       static_cast<int>(std::lround(photo.height() * ratio)));
    if (layer_.made && layer_.photo == photo && layer_.snapMode == snap &&
        layer_.gridStep == step && layer_.image.devicePixelRatio() == ratio) {
        return layer_;
    }
    layer_ = {true, photo, snap, step, scaledPreview(pixels, ratio), false};
    const QImage& scaled = layer_.image;
    if (!scaled.isNull() && !scaled.hasAlphaChannel() && editor_.snapMode() != SnapMode::free) {
        // The guides go into the scaled pixels themselves: the cache lets go of them, so
        // they are drawn on without a copy. Remaking them when the guides change costs
        // about what keeping a clean copy would on every new photo or size.
        preview_ = {};
        QPainter painter(&layer_.image);
        painter.translate(-photo.topLeft());
        drawGuides(painter, photo);
        layer_.hasGuides = true;
    }
    return layer_;
}

const QImage& StageArea::scaledPreview(QSize devicePixels, qreal ratio) const {
    if (!preview_.made || preview_.devicePixels != devicePixels ||
        preview_.image.devicePixelRatio() != ratio) {
        const Bitmap preview = queue_.preview();
        preview_.made = true;
        preview_.devicePixels = devicePixels;
        preview_.image = scaledTo(preview, devicePixels);
        preview_.image.setDevicePixelRatio(ratio);
    }
    return preview_.image;
}

void StageArea::drawMark(QPainter& painter, const QRectF& mark) const {
    const MarkColor color = session_.resolvedColor();
    // Drawn at device pixels so it stays crisp; the position is rounded to a device pixel, which
    // keeps one raster usable while the mark moves.
    const qreal ratio = design::Shapes::deviceRatio(painter);
    const Size wanted{mark.width() * ratio, mark.height() * ratio};
    const std::optional<MarkRasters::Shown> shown = rasters_.raster(color, wanted);
    if (!shown) {
        return;
    }
    const QImage& image = sprite(shown->raster.pixels, ratio);
    if (image.isNull()) {
        return;
    }
    const QPointF origin(std::round(mark.left() * ratio) / ratio,
                         std::round(mark.top() * ratio) / ratio);
    painter.save();
    painter.setOpacity(editor_.placement().opacity);
    if (color == MarkColor::invert) {
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
    }
    if (shown->exact) {
        painter.drawImage(origin, image);
    } else {
        // Another size stands in, scaled as the exact raster would cover the mark, until that
        // one is drawn.
        const qreal scale = wanted.width / shown->size.width / ratio;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(origin, QSizeF(image.width(), image.height()) * scale), image);
    }
    painter.restore();
}

const QImage& StageArea::sprite(const Bitmap& pixels, qreal ratio) const {
    if (sprite_.pixels != pixels.pixels || sprite_.image.devicePixelRatio() != ratio) {
        sprite_.pixels = pixels.pixels;
        sprite_.image = pixels.channels == 4
                            ? wrapped(pixels).convertToFormat(QImage::Format_ARGB32_Premultiplied)
                            : QImage();
        sprite_.image.setDevicePixelRatio(ratio);
    }
    return sprite_.image;
}

} // namespace orvane
