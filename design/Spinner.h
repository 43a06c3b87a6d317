#pragma once

#include "design/Palette.h"

#include <QWidget>

class QVariantAnimation;

namespace orvane::design {

// A small indeterminate progress spinner: an arc going round in a palette colour while shown.
class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(Token tint = Palette::accent, QWidget* parent = nullptr);
    ~Spinner() override;

    static constexpr int side = 16;
    bool spinning() const;

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Token tint_;
    qreal angle_ = 0; // degrees, clockwise from twelve o'clock
    QVariantAnimation* turn_;
};

} // namespace orvane::design
