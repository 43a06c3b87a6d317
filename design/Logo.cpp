#include "design/Logo.h"

#include "design/Accessibility.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"
#include "design/SvgPath.h"
#include "design/Theme.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace orvane::design {
namespace {

constexpr auto cardData = u"M738 101 L847 92 L905 875 L287 919 L172 926 L119 149 Z";
constexpr auto pictureData = u"M189 579 L162 188 L810 138 L817 248 L846 639 L196 686 Z";
// A script flourish on the card's lower margin: an open loop swept into a rising tail, as one
// pen stroke; its outer outline and the loop's counter.
constexpr auto signatureData =
    u"M870.0 691.0 Q863.8 716.7 855.6 736.0 Q847.4 755.4 837.1 768.6 "
    u"Q827.2 781.4 815.6 788.2 Q804.7 794.5 791.9 795.7 Q780.5 796.9 766.2 793.9 "
    u"Q755.8 791.7 738.5 785.9 Q694.1 770.9 703.9 753.2 Q707.5 746.9 708.5 740.2 "
    u"Q709.4 733.5 707.5 727.6 Q705.5 721.8 701.9 717.4 Q698.3 713.0 693.7 709.6 "
    u"Q689.0 706.2 683.0 703.7 Q677.0 701.2 669.8 700.1 Q662.6 699.0 654.7 699.5 "
    u"Q646.8 699.9 638.8 702.0 Q630.9 704.1 623.4 707.6 Q615.9 711.1 609.4 715.9 "
    u"Q602.9 720.6 597.9 726.4 Q592.9 732.2 590.1 738.7 Q587.3 745.3 587.2 751.9 "
    u"Q587.3 758.4 589.9 763.9 Q592.5 769.2 596.4 773.2 Q600.3 777.3 605.4 780.4 "
    u"Q610.5 783.6 616.9 785.7 Q623.3 787.8 630.8 788.5 Q638.3 789.1 646.2 788.1 "
    u"Q654.2 787.1 662.1 784.6 Q675.4 780.3 692.3 782.5 Q703.5 783.9 723.6 789.8 "
    u"Q748.5 797.1 754.8 798.5 Q771.9 802.5 784.9 801.9 Q800.2 801.3 812.7 794.8 "
    u"Q825.9 787.9 836.6 774.2 Q847.6 760.3 856.0 739.5 Q864.6 718.0 870.0 691.0 Z "
    u"M699.0 723.4 Q697.8 716.5 691.4 711.7 Q684.8 707.1 675.5 706.0 "
    u"Q666.2 704.9 655.9 706.8 Q645.5 708.8 635.6 713.4 Q625.8 718.1 617.9 724.6 "
    u"Q610.1 731.1 605.2 738.2 Q600.5 745.1 598.4 751.6 Q596.1 758.0 597.0 764.6 "
    u"Q598.2 771.5 604.6 776.3 Q611.2 780.9 620.5 782.0 Q629.8 783.1 640.1 781.2 "
    u"Q650.5 779.2 660.4 774.6 Q670.2 769.9 678.1 763.4 Q685.9 756.9 690.8 749.8 "
    u"Q695.5 742.9 697.6 736.4 Q699.9 730.0 699.0 723.4 Z";

// Below this many device pixels on a side the signature's pen line is thinner than a pixel and
// breaks into specks; it is drawn instead as its centre line, a pixel wide at least.
constexpr qreal fullDetailPixels = 64;

// The signature's centre line in design units: the loop and the tail it sweeps into.
QPainterPath signatureLine() {
    QPainterPath line;
    line.moveTo(699, 736);
    line.cubicTo(704, 708, 650, 696, 616, 718);
    line.cubicTo(588, 737, 588, 774, 622, 784);
    line.cubicTo(652, 792, 672, 778, 700, 784);
    line.cubicTo(760, 797, 792, 812, 826, 782);
    line.cubicTo(846, 764, 860, 734, 870, 691);
    return line;
}

// The signature simplified for a logo `size` points wide drawn at `ratio`: the centre line,
// stroked at least one device pixel wide and at most a third of the card's margin.
void paintSmallSignature(QPainter& painter, qreal size, qreal ratio, const QColor& color) {
    const qreal scale = size / Logo::designSide;
    const qreal width = std::max(1.0 / ratio, 9 * scale);
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
    painter.drawPath(QTransform::fromScale(scale, scale).map(signatureLine()));
    painter.restore();
}

QPainterPath withRule(QPainterPath path, Qt::FillRule rule) {
    path.setFillRule(rule);
    return path;
}

} // namespace

Logo::Logo(qreal size, QWidget* parent)
    : QWidget(parent)
    , size_(size) {
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    Accessibility::setRole(this, QAccessible::Graphic);
    setAccessibleName(QStringLiteral("Orvane"));
}

const std::array<Logo::Layer, 3>& Logo::layers() {
    static const std::array<Layer, 3> layers{
        Layer{withRule(SvgPath::parse(cardData), Qt::WindingFill), Palette::foreground,
              QString::fromUtf16(cardData)},
        Layer{withRule(SvgPath::parse(pictureData), Qt::WindingFill), Palette::accent,
              QString::fromUtf16(pictureData)},
        Layer{withRule(SvgPath::parse(signatureData), Qt::OddEvenFill), Palette::background,
              QString::fromUtf16(signatureData)},
    };
    return layers;
}

QPainterPath Logo::scaled(const Layer& layer, qreal size) {
    const qreal scale = size / designSide;
    return QTransform::fromScale(scale, scale).map(layer.path);
}

void Logo::paint(QPainter& painter, QPointF origin, qreal size) {
    paint(painter, origin, size, Theme::instance().scheme());
}

void Logo::paint(QPainter& painter, QPointF origin, qreal size, ColorScheme scheme) {
    const qreal ratio = Shapes::deviceRatio(painter);
    const bool small = size * ratio < fullDetailPixels;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // On whole device pixels, so that the card's straight edges land as crisply as they can.
    painter.translate(std::round(origin.x() * ratio) / ratio,
                      std::round(origin.y() * ratio) / ratio);
    const auto& all = layers();
    for (const Layer& layer : all) {
        if (small && &layer == &all.back()) {
            paintSmallSignature(painter, size, ratio, layer.fill.resolved(scheme));
        } else {
            painter.fillPath(scaled(layer, size), layer.fill.resolved(scheme));
        }
    }
    painter.restore();
}

QImage Logo::iconImage(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QPointF(0, 0), side, ColorScheme::light);
    painter.end();
    return image;
}

QIcon Logo::icon() {
    QIcon icon;
    for (const int side : Metrics::appIconSides) {
        icon.addPixmap(QPixmap::fromImage(iconImage(side)));
    }
    return icon;
}

QString Logo::iconSVG() {
    const int side = static_cast<int>(designSide);
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                 "height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
                      .arg(side);
    for (const Layer& layer : layers()) {
        svg += QStringLiteral("  <path fill=\"%1\" fill-rule=\"%2\" d=\"%3\"/>\n")
                   .arg(layer.fill.resolved(ColorScheme::light).name(),
                        layer.path.fillRule() == Qt::OddEvenFill ? QStringLiteral("evenodd")
                                                                 : QStringLiteral("nonzero"),
                        layer.data);
    }
    svg += QStringLiteral("</svg>\n");
    return svg;
}

QSize Logo::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return QSize(side, side);
}

void Logo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Centred in the frame when the frame is rounded up to whole points.
    paint(painter, QPointF((width() - size_) / 2, (height() - size_) / 2), size_);
}

} // namespace orvane::design
