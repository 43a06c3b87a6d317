#pragma once

#include "session/ReviewQueue.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvane {

// The run's photos as list rows for the queue rail: one row per photo in list order, with its
// position, its name without the extension, its status (a failed one with its sentence as the
// tooltip) and whether it is the current photo.
// Follows the queue: a new photo list resets the rows, while a change of status or of the
// current photo only reports the rows it touched.
class QueueModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        PositionRole = Qt::UserRole + 1, // int, 0-based
        NumberRole,                      // QString, one-based, at least two digits
        NameRole,                        // QString
        StatusRole,                      // ReviewQueue::PhotoStatus, invalid for none
        CurrentRole,                     // bool
    };

    explicit QueueModel(ReviewQueue& queue, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The file name of a path without its last extension: "a.b.c.jpg" is "a.b.c".
    static QString displayName(const QString& path);
    // The position shown for the 0-based row: "01", "12", "100".
    static QString number(int row);
    // What assistive technology reads for a row.
    static QString accessibleText(int row, int count, const QString& name,
                                  std::optional<ReviewQueue::PhotoStatus> status, bool current);

private:
    using Status = std::optional<ReviewQueue::PhotoStatus>;

    void resetRows();
    void followStatuses();
    void followIndex();
    Status statusOf(const ReviewQueue::Statuses& statuses, int row) const;
    void reportRows(const std::vector<int>& rows);

    ReviewQueue& queue_;
    QStringList photos_;
    QStringList names_;
    std::vector<Status> statuses_;
    int current_ = -1;
};

} // namespace orvane
