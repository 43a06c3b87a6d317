#pragma once

#include <QString>
#include <QWidget>

namespace orvane::design {

class TextLabel;

// A problem told in red: the warning triangle and the message beside it, in the small text
// size. Long messages wrap beside the triangle.
class WarningRow : public QWidget {
    Q_OBJECT

public:
    explicit WarningRow(const QString& message = {}, QWidget* parent = nullptr);

    QString message() const;
    void setMessage(const QString& message);
    TextLabel* messageText() const { return text_; }

private:
    TextLabel* text_;
};

} // namespace orvane::design
