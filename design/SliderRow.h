#pragma once

#include <QWidget>

class QSlider;

namespace orvane::design {

class Label;
class NumberField;

// A titled slider: the title and a readout of the value (no decimals) with its unit above, the
// slider, tinted with the accent, below. The readout can be typed over, and the keys of a
// focused slider or readout step to whole numbers; a typed value is held within the bounds. It
// reports every change the user makes, and the start and the end of every drag.
class SliderRow : public QWidget {
    Q_OBJECT

public:
    SliderRow(const QString& title, double minimum, double maximum, const QString& unit,
              QWidget* parent = nullptr);

    double value() const { return value_; }
    // Shows the model's value; does not report it back.
    void setValue(double value);
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }

    // The readout's text for a value: C's "%.0f".
    static QString readout(double value);

    QSlider* slider() const { return slider_; }
    NumberField* chip() const { return chip_; }

Q_SIGNALS:
    // The user changed the value: by a drag, a key or typing.
    void valueChanged(double value);
    // True when a drag starts, false when it ends.
    void editingChanged(bool editing);

private:
    int sliderPosition(double value) const;
    // A value the user gave by typing or a key: held within the bounds, shown, reported.
    void enter(double value);

    double minimum_;
    double maximum_;
    double value_;
    Label* title_;
    NumberField* chip_;
    QSlider* slider_;
};

} // namespace orvane::design
