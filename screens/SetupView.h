#pragma once

#include "session/Session.h"

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace orvane {

namespace design {
class Button;
class Panel;
class Segmented;
class TextLabel;
class LimitedText;
class WarningRow;
} // namespace design
class FilenameField;
struct Environment;

// The screen of the setup phase: one card on which the photo folder, the mark, the output
// folder, the filename pattern, the clash policy and how JPEG copies are encoded are chosen,
// and the run is started. It keeps nothing of its own: it shows what the session holds, again
// whenever that changes, and every control calls the session.
class SetupView : public QWidget {
    Q_OBJECT

public:
    explicit SetupView(Environment& environment, QWidget* parent = nullptr);

    static constexpr int cardWidth = 720;

    // "1 photo", otherwise "N photos" (also "0 photos").
    static QString photoCount(qsizetype count);
    static QString clashExplanation(Session::ClashPolicy policy);
    static QString jpegCopiesExplanation(JpegCopies copies);

    // The parts, for tests and the gallery.
    design::Panel* card() const { return card_; }
    design::LimitedText* photosValue() const { return photosValue_; }
    design::TextLabel* photosNote() const { return photosNote_; }
    design::Button* chooseFolderButton() const { return chooseFolder_; }
    design::LimitedText* markValue() const { return markValue_; }
    design::Button* chooseSVGButton() const { return chooseSVG_; }
    design::LimitedText* outputValue() const { return outputValue_; }
    design::TextLabel* outputNote() const { return outputNote_; }
    design::Button* useDefaultButton() const { return useDefault_; }
    design::Button* chooseOutputButton() const { return chooseOutput_; }
    FilenameField* filenameField() const { return filename_; }
    design::LimitedText* tokenLine() const { return tokens_; }
    design::Segmented* clashControl() const { return clash_; }
    design::LimitedText* clashValue() const { return clashValue_; }
    design::Segmented* jpegCopiesControl() const { return jpegCopies_; }
    design::LimitedText* jpegCopiesValue() const { return jpegCopiesValue_; }
    QWidget* warningBlock() const { return warningBlock_; }
    design::WarningRow* warningRow() const { return warning_; }
    design::Button* startButton() const { return start_; }

protected:
    bool event(QEvent* event) override;

private:
    struct Value {
        QWidget* widget;
        design::LimitedText* main;
        design::TextLabel* note;
    };
    static Value value(const QString& main, bool withNote);
    static QWidget* row(const QString& title, QWidget* content, QList<QWidget*> trailing);

    QWidget* makeHeader(Environment& environment);
    QWidget* makeRows();
    QWidget* makeFilenameEditor();
    QWidget* makeWarningBlock();
    QWidget* makeStartRow();

    // Everything shown, read again from the session.
    void refresh();
    // The pattern and its example only: on every keystroke.
    void refreshPattern();

    Session& session_;
    design::Panel* card_ = nullptr;
    design::LimitedText* photosValue_ = nullptr;
    design::TextLabel* photosNote_ = nullptr;
    design::Button* chooseFolder_ = nullptr;
    design::LimitedText* markValue_ = nullptr;
    design::Button* chooseSVG_ = nullptr;
    design::LimitedText* outputValue_ = nullptr;
    design::TextLabel* outputNote_ = nullptr;
    design::Button* useDefault_ = nullptr;
    design::Button* chooseOutput_ = nullptr;
    FilenameField* filename_ = nullptr;
    design::LimitedText* tokens_ = nullptr;
    design::Segmented* clash_ = nullptr;
    design::LimitedText* clashValue_ = nullptr;
    design::Segmented* jpegCopies_ = nullptr;
    design::LimitedText* jpegCopiesValue_ = nullptr;
    QWidget* warningBlock_ = nullptr;
    design::WarningRow* warning_ = nullptr;
    design::Button* start_ = nullptr;
};

} // namespace orvane
