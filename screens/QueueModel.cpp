/*
 * Mirrors a ReviewQueue as flat list rows, keeping its own copies of the photo paths, their
 * display names, their statuses and the current index, so that data() answers from those copies
 * and asks the queue only for a failed photo's tooltip. The constructor connects three queue
 * signals. A new photo list runs resetRows, which rebuilds every copy inside a model reset. A
 * status change runs followStatuses, which reports only the rows whose cached status differs. An
 * index change runs followIndex, which reports the old and new current rows, and reportRows folds
 * such rows into as few dataChanged signals as it can.
 */
#include "screens/QueueModel.h"

#include <QFileInfo>
#include <algorithm>

namespace orvane {

QueueModel::QueueModel(ReviewQueue& queue, QObject* parent)
    : QAbstractListModel(parent)
    , queue_(queue) {
    connect(&queue, &ReviewQueue::photosChanged, this, &QueueModel::resetRows);
    connect(&queue, &ReviewQueue::statusesChanged, this, &QueueModel::followStatuses);
    connect(&queue, &ReviewQueue::indexChanged, this, &QueueModel::followIndex);
    // The first fill happens here rather than on the first photosChanged, so a model made on a
    // queue that already holds photos shows them at once.
    resetRows();
}

int QueueModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows, and any valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(photos_.size());
}

Qt::ItemFlags QueueModel::flags(const QModelIndex& index) const {
    // Enabled but not selectable: a click reports the row, the session decides the rest.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant QueueModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes of another model, rows out of range and child indexes, which keeps the
    // statuses_ lookup below in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const int row = index.row();
    const Status status = statuses_[static_cast<size_t>(row)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Display and accessible text are one sentence; row 2 of 10 named "beach", stamped and
        // current reads "Photo 3 of 10, beach, stamped, current".
        return accessibleText(row, rowCount(), names_.at(row), status, row == current_);
    case Qt::ToolTipRole:
        // Why a failed photo has no copy, in the engine's words.
        return status == ReviewQueue::PhotoStatus::failed ? queue_.problem(photos_.at(row))
                                                          : QVariant();
    case PositionRole:
        return row;
    case NumberRole:
        return number(row);
    case NameRole:
        return names_.at(row);
    case StatusRole:
        // No status gives an invalid QVariant, which the delegate reads back as no status.
        return status ? QVariant::fromValue(*status) : QVariant();
    case CurrentRole:
        return row == current_;
    default:
        return {};
    }
}

QString QueueModel::displayName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot starts the name rather than an extension.
    return dot > 0 ? name.left(dot) : name;
}

QString QueueModel::number(int row) {
    // Pads to two digits but never cuts: row 0 gives "01" and row 99 gives "100".
    return QString::asprintf("%02d", row + 1);
}

QString QueueModel::accessibleText(int row, int count, const QString& name, Status status,
                                   bool current) {
    QString text = QStringLiteral("Photo %1 of %2, %3").arg(row + 1).arg(count).arg(name);
    // An empty optional compares unequal to every status, so a photo without one adds no word.
    if (status == ReviewQueue::PhotoStatus::stamped) {
        text += QStringLiteral(", stamped");
    } else if (status == ReviewQueue::PhotoStatus::skipped) {
        text += QStringLiteral(", skipped");
    } else if (status == ReviewQueue::PhotoStatus::failed) {
        text += QStringLiteral(", failed");
    }
    if (current) {
        text += QStringLiteral(", current");
    }
    return text;
}

QueueModel::Status QueueModel::statusOf(const ReviewQueue::Statuses& statuses, int row) const {
    // Statuses are keyed by photo path; a path the map lacks has no status.
    const auto found = statuses.constFind(photos_.at(row));
    return found == statuses.cend() ? Status() : Status(*found);
}

void QueueModel::resetRows() {
    beginResetModel();
    photos_ = queue_.photos();
    names_.clear();
    names_.reserve(photos_.size());
    // Sized up front so the loop can assign by row, while names_ is only reserved and appended to.
    statuses_.assign(static_cast<size_t>(photos_.size()), std::nullopt);
    // Fetched once for all rows instead of once per row.
    const ReviewQueue::Statuses statuses = queue_.statuses();
    for (int row = 0; row < photos_.size(); ++row) {
        names_ << displayName(photos_.at(row));
        statuses_[static_cast<size_t>(row)] = statusOf(statuses, row);
    }
    // Read inside the reset, so views see the new rows and the current row together when it ends.
    current_ = queue_.index();
    endResetModel();
}

void QueueModel::followStatuses() {
    std::vector<int> changed;
    const ReviewQueue::Statuses statuses = queue_.statuses();
    for (int row = 0; row < photos_.size(); ++row) {
        const Status status = statusOf(statuses, row);
        // Optional comparison also catches a status that appears or disappears.
        if (statuses_[static_cast<size_t>(row)] != status) {
            statuses_[static_cast<size_t>(row)] = status;
            changed.push_back(row);
        }
    }
    // Rows arrive in increasing order, ready to be grouped into runs.
    reportRows(changed);
}

void QueueModel::followIndex() {
    const int previous = current_;
    current_ = queue_.index();
    // previous may be -1 before any photo, or past the end; reportRows drops such rows.
    if (previous != current_) {
        reportRows({previous, current_});
    }
}

// One report per run of neighbouring rows, so that a view repaints only what changed.
void QueueModel::reportRows(const std::vector<int>& rows) {
    std::vector<int> sorted;
    for (const int row : rows) {
        // Drops -1 and rows beyond the list, such as an old index after the list shrank.
        if (row >= 0 && row < photos_.size()) {
            sorted.push_back(row);
        }
    }
    std::sort(sorted.begin(), sorted.end());
    // Duplicates go, so {4, 4} is reported once.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Only the roles that status or current position affect; number and name change only with a
    // reset.
    const QList<int> roles{Qt::DisplayRole, Qt::AccessibleTextRole, Qt::ToolTipRole, StatusRole,
                           CurrentRole};
    for (size_t first = 0; first < sorted.size();) {
        size_t last = first;
        // Extends the run while rows are consecutive: {2, 3, 4, 9} sends one signal for 2 to 4 and
        // one for 9.
        while (last + 1 < sorted.size() && sorted[last + 1] == sorted[last] + 1) {
            ++last;
        }
        Q_EMIT dataChanged(index(sorted[first]), index(sorted[last]), roles);
        first = last + 1;
    }
}

} // namespace orvane
