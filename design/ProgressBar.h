#pragma once

#include <QRectF>
#include <QWidget>

namespace orvane::design {

// A thin capsule of the subtle fill, filled from the leading edge in the progress fill to show
// how far a run has got.
class ProgressBar : public QWidget {
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    // Kept as given, even outside 0 to 1; only the drawing is bounded.
    double progress() const { return progress_; }
    void setProgress(double progress);

    struct Geometry {
        QRectF track;
        QRectF fill; // empty when nothing is done
    };
    static Geometry geometry(const QRectF& rect, double progress);
    // The share of the track that is filled: the progress bounded to 0 to 1.
    static double shown(double progress);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = 0;
};

} // namespace orvane::design
