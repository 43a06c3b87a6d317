#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

namespace orvane::design {

// A problem told in red: the warning triangle and the message beside it, wrapped onto as many
// lines as it takes (at spaces where it can, anywhere where it must), so that the whole
// sentence always shows. Its height follows its width.
class ErrorLine : public QWidget {
    Q_OBJECT

public:
    explicit ErrorLine(const QString& message = {}, QWidget* parent = nullptr);

    QString message() const { return message_; }
    void setMessage(const QString& message);
    // The lines the message takes in a line of this width.
    int lineCount(int width) const;

    // The triangle beside the first line, the text beside it.
    struct Parts {
        QRectF symbol;
        QRectF text;
    };
    Parts parts(const QRectF& rect) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString message_;
};

} // namespace orvane::design
