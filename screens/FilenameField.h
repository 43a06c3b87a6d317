#pragma once

#include <QLineEdit>

namespace orvane {

// The filename pattern's one-line field: borderless text on the surface colour in a rounded
// rectangle outlined in the muted colour, with room around the text.
class FilenameField : public QLineEdit {
    Q_OBJECT

public:
    explicit FilenameField(QWidget* parent = nullptr);

    static constexpr int maximumWidth = 300;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
};

} // namespace orvane
