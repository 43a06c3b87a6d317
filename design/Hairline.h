#pragma once

#include <QWidget>

namespace orvane::design {

// A rule line: one point tall, as wide as its container offers, in the rule colour.
class Hairline : public QWidget {
    Q_OBJECT

public:
    explicit Hairline(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvane::design
