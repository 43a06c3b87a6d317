#pragma once

#include "session/ReviewQueue.h"

#include <QList>
#include <QListView>
#include <QString>
#include <optional>

namespace orvane {

// A photo the run left without a copy: its place in the run, its file name, what became of it
// (failed, skipped, or none when it was passed by) and why, in words.
struct UnwrittenPhoto {
    int index = 0;
    QString name;
    std::optional<ReviewQueue::PhotoStatus> status;
    QString reason; // a failure's sentence, "Skipped" or "Not stamped"
    friend bool operator==(const UnwrittenPhoto&, const UnwrittenPhoto&) = default;
};

// The photos of a run without a copy, on the done card: a row for each with the glyph its queue
// row has, its name and why, every row a way back to its photo. A click chooses a row, and so
// do Return, Enter and Space on the row the keyboard is at; the arrows move between rows. Only
// the rows in view are painted; past a few rows the list scrolls, the next row half in view.
class UnwrittenList : public QListView {
    Q_OBJECT

public:
    explicit UnwrittenList(QWidget* parent = nullptr);

    static constexpr int mostRowsShown = 5;

    // Keeps the row the keyboard is at when the same photo is still listed.
    void setPhotos(const QList<UnwrittenPhoto>& photos);
    const QList<UnwrittenPhoto>& photos() const;

    // The words for a photo without a copy: the failure's sentence, "Skipped" or "Not stamped".
    static QString reason(std::optional<ReviewQueue::PhotoStatus> status, const QString& problem);

Q_SIGNALS:
    // A row was chosen: the place in the run of its photo.
    void chosen(int index);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Rows;
    class RowDelegate;
    Rows* rows_;
};

} // namespace orvane
