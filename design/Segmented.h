#pragma once

#include <QVariant>
#include <QVector>
#include <QWidget>
#include <functional>
#include <vector>

namespace orvane::design {

// One row of segments, one per option: equally wide when every title fits, otherwise each as
// wide as its title and padding, with a two-way selection: setSelection
// shows the model's value, and a click on a segment reports its option through `selected`.
// Disabled it is drawn at 0.4 opacity.
class Segmented : public QWidget {
    Q_OBJECT

public:
    using Title = std::function<QString(const QVariant&)>;

    Segmented(QVariantList options, Title title, QWidget* parent = nullptr);

    // A row over values of any type QVariant can hold and compare.
    template <class T>
    static Segmented* of(const std::vector<T>& options, std::function<QString(const T&)> title,
                         QWidget* parent = nullptr) {
        QVariantList list;
        for (const T& option : options) {
            list.push_back(QVariant::fromValue(option));
        }
        return new Segmented(
            list, [title = std::move(title)](const QVariant& v) { return title(v.value<T>()); },
            parent);
    }

    const QVariantList& options() const { return options_; }
    QString title(int index) const;
    QVariant selection() const;
    template <class T>
    T selectionAs() const {
        return selection().value<T>();
    }
    // Selects the option equal to `value`; none is selected when no option equals it.
    void setSelection(const QVariant& value);
    int selectedIndex() const { return selected_; }
    // The user picked segment `index`, as a click on it does.
    void pick(int index);

    // The width segment `index` needs: its title and the padding either side.
    qreal naturalWidth(int index) const;
    // Where segment `index` lies, and the separators after every segment but the last.
    struct Geometry {
        QVector<QRectF> segments;
        QVector<QRectF> separators;
    };
    Geometry geometry(const QRectF& rect, qreal lineWidth) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user picked an option.
    void selected(const QVariant& option);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void draw(QPainter& painter) const;
    int segmentAt(QPointF pos) const;

    QVariantList options_;
    Title title_;
    int selected_ = -1;
    int pressed_ = -1;
};

} // namespace orvane::design
