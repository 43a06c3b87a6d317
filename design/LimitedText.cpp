/*
 * Lays out the text with QTextLayout at a given width and counts its lines. When the text needs
 * more than maxLines_ lines, a binary search finds the longest cut that still fits: a head, or a
 * head and a tail, joined by an ellipsis. shownText feeds both painting and, through lineCount,
 * heightForWidth, so the drawn string and the reported height always agree. Cuts step over
 * surrogate pairs so that no character is split. A scheme change only repaints, because the colour
 * is looked up through Palette at paint time.
 */
#include "design/LimitedText.h"

#include "design/Accessibility.h"
#include "design/Palette.h"
#include "design/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace orvane::design {
namespace {

// The one character that stands for what is cut; minimumSizeHint also uses it as the narrowest
// width the widget asks for.
const QString ellipsis = QStringLiteral("\u2026");

QTextOption wrapping() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Never leaves half of a surrogate pair at a cut.
QString head(const QString& text, qsizetype n) {
    // A high surrogate just before the cut means its low half lies past it, so one fewer unit is
    // kept: a letter followed by an emoji is three units, and cutting at 2 keeps only the letter.
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate()) {
        --n;
    }
    return text.left(n);
}

QString tail(const QString& text, qsizetype n) {
    qsizetype from = text.size() - n;
    // The mirror of head: a tail that would start on a low surrogate starts one unit later, so it
    // may keep one unit fewer than asked.
    if (n > 0 && from > 0 && text.at(from).isLowSurrogate()) {
        ++from;
    }
    return text.mid(from);
}

} // namespace

LimitedText::LimitedText(const QString& text, const QFont& font, Token color, int maxLines,
                         Qt::TextElideMode elide, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , font_(font)
    , color_(color)
    , maxLines_(std::max(1, maxLines))
    , elide_(elide) {
    // Tools read the whole text, also where the screen shows it cut.
    Accessibility::setRole(this, QAccessible::StaticText);
    // Height-for-width lets layouts ask heightForWidth, so the widget grows to its wrapped lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFont(font);
    // qOverload picks the no-argument update() among its overloads.
    connect(&Theme::instance(), &Theme::schemeChanged, this, qOverload<>(&QWidget::update));
}

void LimitedText::setText(const QString& text) {
    // The same text returns early, with no relayout and no accessibility notice.
    if (text == text_) {
        return;
    }
    text_ = text;
    updateGeometry();
    update();
    Accessibility::textChanged(this);
}

void LimitedText::setColor(Token color) {
    color_ = color;
    update();
}

int LimitedText::linesAt(const QString& text, qreal width) const {
    QTextLayout layout(text, font_);
    layout.setTextOption(wrapping());
    layout.beginLayout();
    int lines = 0;
    // Each line must get its width before the next one is created; createLine returns an invalid
    // line once the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    // Empty text still counts as one line, so the height never drops below a single line.
    return std::max(1, lines);
}

bool LimitedText::fits(const QString& text, qreal width) const {
    return linesAt(text, width) <= maxLines_;
}

QString LimitedText::cut(int keep) const {
    if (elide_ == Qt::ElideMiddle) {
        // The front half rounds up: keep 5 puts 3 characters before the ellipsis and 2 after it.
        const int front = (keep + 1) / 2;
        return head(text_, front) + ellipsis + tail(text_, keep - front);
    }
    return head(text_, keep) + ellipsis;
}

QString LimitedText::shownText(int width) const {
    // A width of zero or less, as before layout, or ElideNone shows the whole text even if it
    // overflows.
    if (width <= 0 || elide_ == Qt::ElideNone || fits(text_, width)) {
        return text_;
    }
    // The most characters that still fit; fewer characters never take more lines.
    int low = 0;
    // The search tops out at size - 1, because the whole text is already known not to fit.
    int high = static_cast<int>(text_.size()) - 1;
    // cut(0) is the bare ellipsis; if even that needs too many lines, no longer cut can fit
    // either.
    if (!fits(cut(low), width)) {
        return ellipsis;
    }
    while (low < high) {
        // Rounding middle up makes each step shrink the range, so the loop ends. With low 0 and
        // high 9 it tries 5, then narrows to 5..9 or 0..4.
        const int middle = (low + high + 1) / 2;
        if (fits(cut(middle), width)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return cut(low);
}

int LimitedText::lineCount(int width) const {
    // Capped, since the bare ellipsis, a zero width or ElideNone can still take more than
    // maxLines_ lines.
    return std::min(maxLines_, linesAt(shownText(width), width));
}

int LimitedText::heightForWidth(int width) const {
    const QFontMetricsF metrics(font_);
    const int lines = lineCount(width);
    // The first line takes the font height and each further line one line spacing. With a height
    // of 17 and a spacing of 20, three lines give ceil(17 + 40) = 57.
    return static_cast<int>(std::ceil(metrics.height() + (lines - 1) * metrics.lineSpacing()));
}

QSize LimitedText::sizeHint() const {
    const QFontMetricsF metrics(font_);
    // The preferred width is the whole text on one unwrapped line.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
                 static_cast<int>(std::ceil(metrics.height())));
}

QSize LimitedText::minimumSizeHint() const {
    const QFontMetricsF metrics(font_);
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(ellipsis))),
                 static_cast<int>(std::ceil(metrics.height())));
}

void LimitedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Palette::color(color_));
    // shownText() measures at width(), the same width the lines are set to below, so the drawing
    // matches heightForWidth.
    QTextLayout layout(shownText(), font_);
    layout.setTextOption(wrapping());
    const QFontMetricsF metrics(font_);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y));
        // Lines are stacked by line spacing, the same step heightForWidth counts.
        y += metrics.lineSpacing();
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
}

} // namespace orvane::design
