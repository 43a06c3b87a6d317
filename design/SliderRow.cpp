/*
 * Builds a titled row with the title and a typeable readout on top and the slider below, and maps
 * the slider's integer positions 0 to 1000 linearly onto the row's double range. A drag runs
 * through the slider's valueChanged handler, which derives value_ from the position and reports
 * it. Keys and typing go through enter, which holds the value within the bounds, drops no-change
 * values, and shows the value through setValue before reporting it once. setValue alone shows a
 * model value without reporting.
 */
#include "design/SliderRow.h"

#include "design/Accessibility.h"
#include "design/Label.h"
#include "design/Metrics.h"
#include "design/NumberField.h"
#include "design/Palette.h"
#include "design/Slider.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvane::design {
namespace {

// Slider positions across the range; fine enough that every readout value can be reached.
constexpr int steps = 1000;

} // namespace

// An inverted range collapses to the minimum alone, because maximum_ is raised to at least
// minimum_; sliderPosition then pins the knob at 0.
SliderRow::SliderRow(const QString& title, double minimum, double maximum, const QString& unit,
                     QWidget* parent)
    : QWidget(parent)
    , minimum_(minimum)
    , maximum_(std::max(minimum, maximum))
    , value_(minimum)
    , title_(new Label(title, Palette::foreground))
    , chip_(new NumberField(readout(minimum), unit))
    , slider_(new Slider) {
    slider_->setRange(0, steps);
    // Tools read the row as one group and its slider by the same title.
    Accessibility::setRole(this, QAccessible::Grouping);
    setAccessibleName(title);
    slider_->setAccessibleName(title);
    chip_->setAccessibleName(title);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(static_cast<int>(Metrics::sliderRowLabelGap));
    top->addWidget(title_, 0, Qt::AlignVCenter);
    top->addStretch(1);
    top->addWidget(chip_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(Metrics::sliderRowSpacing));
    column->addLayout(top);
    column->addWidget(slider_);

    connect(slider_, &QSlider::sliderPressed, this, [this] { Q_EMIT editingChanged(true); });
    connect(slider_, &QSlider::sliderReleased, this, [this] { Q_EMIT editingChanged(false); });
    // Position to value, e.g. range 0 to 200 at position 250: 0 + 200 * 250 / 1000 = 50, shown as
    // "50".
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        value_ = minimum_ + (maximum_ - minimum_) * position / steps;
        chip_->setValue(readout(value_));
        Q_EMIT valueChanged(value_);
    });
    // The slider's arrows and the readout's keys both step from the held value_, not from the
    // knob's rounded position.
    const auto step = [this](int steps) { enter(NumberField::stepped(value_, steps)); };
    connect(static_cast<Slider*>(slider_), &Slider::stepRequested, this, step);
    connect(chip_, &NumberField::stepRequested, this, step);
    connect(chip_, &NumberField::valueEntered, this, &SliderRow::enter);
}

void SliderRow::setValue(double value) {
    value_ = std::clamp(value, minimum_, maximum_);
    chip_->setValue(readout(value_));
    // Without the blocker the slider's handler would recompute value_ from the rounded position
    // and report it. For range 0 to 3 and value 1, the position is 333, which would become 0.999.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(sliderPosition(value_));
    slider_->update();
}

void SliderRow::enter(double value) {
    const double bounded = std::clamp(value, minimum_, maximum_);
    // Typing above the maximum while already at the maximum clamps to the same value, so nothing
    // is reported.
    if (bounded == value_) {
        return;
    }
    setValue(bounded);
    Q_EMIT valueChanged(value_);
}

QString SliderRow::readout(double value) {
    return QString::asprintf("%.0f", value);
}

// A zero-width range would divide by zero. Example: range 10 to 20, value 15 gives 0.5 * 1000 =
// 500.
int SliderRow::sliderPosition(double value) const {
    if (maximum_ <= minimum_) {
        return 0;
    }
    return static_cast<int>(std::lround((value - minimum_) / (maximum_ - minimum_) * steps));
}

} // namespace orvane::design
