#pragma once

#include "session/Session.h"

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace orvane {

class AFButton;
class AFPanel;
class AFSegmented;
class AFText;
class FilenameField;
class LimitedText;
class WarningRow;
struct Environment;

// The screen of the setup phase: one card on which the photo folder, the mark, the output
// folder, the filename pattern and the clash policy are chosen, and the run is started. It
// keeps nothing of its own: it shows what the session holds, again whenever that changes, and
// every control calls the session.
class SetupView : public QWidget {
    Q_OBJECT

public:
    explicit SetupView(Environment& environment, QWidget* parent = nullptr);

    static constexpr int cardWidth = 720;

    // "1 photo", otherwise "N photos" (also "0 photos").
    static QString photoCount(qsizetype count);
    static QString clashExplanation(Session::ClashPolicy policy);

    // The parts, for tests and the gallery.
    AFPanel* card() const { return card_; }
    LimitedText* photosValue() const { return photosValue_; }
    AFText* photosNote() const { return photosNote_; }
    AFButton* chooseFolderButton() const { return chooseFolder_; }
    LimitedText* markValue() const { return markValue_; }
    AFButton* chooseSVGButton() const { return chooseSVG_; }
    LimitedText* outputValue() const { return outputValue_; }
    AFText* outputNote() const { return outputNote_; }
    AFButton* useDefaultButton() const { return useDefault_; }
    AFButton* chooseOutputButton() const { return chooseOutput_; }
    FilenameField* filenameField() const { return filename_; }
    LimitedText* tokenLine() const { return tokens_; }
    AFSegmented* clashControl() const { return clash_; }
    LimitedText* clashValue() const { return clashValue_; }
    QWidget* warningBlock() const { return warningBlock_; }
    WarningRow* warningRow() const { return warning_; }
    AFButton* startButton() const { return start_; }

protected:
    bool event(QEvent* event) override;

private:
    struct Value {
        QWidget* widget;
        LimitedText* main;
        AFText* note;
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
    AFPanel* card_ = nullptr;
    LimitedText* photosValue_ = nullptr;
    AFText* photosNote_ = nullptr;
    AFButton* chooseFolder_ = nullptr;
    LimitedText* markValue_ = nullptr;
    AFButton* chooseSVG_ = nullptr;
    LimitedText* outputValue_ = nullptr;
    AFText* outputNote_ = nullptr;
    AFButton* useDefault_ = nullptr;
    AFButton* chooseOutput_ = nullptr;
    FilenameField* filename_ = nullptr;
    LimitedText* tokens_ = nullptr;
    AFSegmented* clash_ = nullptr;
    LimitedText* clashValue_ = nullptr;
    QWidget* warningBlock_ = nullptr;
    WarningRow* warning_ = nullptr;
    AFButton* start_ = nullptr;
};

} // namespace orvane
