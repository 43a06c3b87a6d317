#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

namespace orvane::design {

// A problem told in one line of red: the warning triangle and the message, cut in the middle
// when it does not fit, so that both the file name in front and the end of the reason show.
class ErrorLine : public QWidget {
    Q_OBJECT

public:
    explicit ErrorLine(const QString& message = {}, QWidget* parent = nullptr);

    QString message() const { return message_; }
    void setMessage(const QString& message);
    // What is drawn at the current width.
    QString shownText() const;

    struct Geometry {
        QRectF symbol;
        QRectF text;
    };
    Geometry geometry(const QRectF& rect) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize sizeFor(const QString& text) const;

    QString message_;
};

} // namespace orvane::design
