/*
 * Lays out a painted warning triangle, sized to the small font's line height, beside a wrapping
 * message label in the error colour. The message getter and setter go straight to that label,
 * which follows the appearance on its own. The triangle repaints on scheme changes.
 */
#include "design/WarningRow.h"

#include "design/Accessibility.h"
#include "design/Font.h"
#include "design/Icons.h"
#include "design/Palette.h"
#include "design/TextLabel.h"
#include "design/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace orvane::design {
namespace {

constexpr int spacing = 8;

// The warning triangle at the size of the text beside it.
class WarningSymbol : public QWidget {
public:
    WarningSymbol() {
        // Line height rounded to whole pixels, e.g. 15.6 becomes 16.
        const int side = static_cast<int>(std::round(QFontMetricsF(Font::meta()).height()));
        setFixedSize(side, side);
        // The message beside it says the same.
        Accessibility::setDecorative(this, QAccessible::Graphic);
        connect(&Theme::instance(), &Theme::schemeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Icons::paint(painter, rect(), QStringLiteral("exclamationmark.triangle.fill"),
                     Palette::color(Palette::error));
    }
};

} // namespace

WarningRow::WarningRow(const QString& message, QWidget* parent)
    : QWidget(parent)
    , text_(new TextLabel(message, Font::meta(), Palette::error)) {
    text_->setWordWrap(true);
    Accessibility::setRole(this, QAccessible::Pane);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(new WarningSymbol, 0, Qt::AlignVCenter);
    // Stretch 1 gives the text all the width left beside the triangle, where it wraps.
    row->addWidget(text_, 1, Qt::AlignVCenter);
}

QString WarningRow::message() const {
    return text_->text();
}

void WarningRow::setMessage(const QString& message) {
    text_->setText(message);
}

} // namespace orvane::design
