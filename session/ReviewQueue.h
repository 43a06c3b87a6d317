#pragma once

#include "engine/Bitmap.h"
#include "engine/CopyOrder.h"
#include "engine/Geometry.h"
#include "engine/Placement.h"
#include "engine/photo/PhotoInfo.h"
#include "engine/run/Naming.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

namespace orvane {

class Mark;
class SerialQueue;

// The photos of a run and the way through them: which one is under review with its size, facts
// and preview, what became of each (stamped or skipped), and the copies being written. Previews
// are decoded on one background worker and copies written on another; both report back on the
// main thread, where this object lives.
class ReviewQueue : public QObject {
    Q_OBJECT

public:
    enum class PhotoStatus { stamped, skipped };
    Q_ENUM(PhotoStatus)
    using Statuses = QHash<QString, PhotoStatus>;

    explicit ReviewQueue(QObject* parent = nullptr);
    // Does not wait: queued writes still finish; their reports, like those of previews in
    // flight, are dropped.
    ~ReviewQueue() override;

    QStringList photos() const { return photos_; }
    int index() const { return index_; }
    Bitmap preview() const { return preview_; } // empty when there is none
    // Counts every change of the preview, so that what was measured on one can be kept.
    quint64 previewSerial() const { return previewSerial_; }
    int previewGeneration() const { return previewGeneration_; }
    Size photoSize() const { return photoSize_; }
    std::optional<PhotoInfo> photoInfo() const { return photoInfo_; }
    Statuses statuses() const { return statuses_; }
    int writtenCount() const { return writtenCount_; }
    int pendingWrites() const { return pendingWrites_; }
    QString errorMessage() const { return errorMessage_; } // empty: none
    QString outputFolder() const { return outputFolder_; }
    const QSet<QString>& written() const { return written_; }
    const QHash<QString, QString>& outputs() const { return outputs_; }

    QString currentPhoto() const; // empty when there is none
    bool atLast() const { return index_ + 1 >= photos_.size(); }

    // A new run over `photos`, with nothing stamped, skipped or written yet.
    void begin(const QStringList& photos, const QString& outputFolder);
    // Leaves the run: no photos, no preview; a decode still in flight is dropped.
    void end();

    // Shows the photo at `index`: its size and facts now, its preview when decoded. False, and
    // nothing changes, outside the run.
    bool load(int index);

    // Where the photo's copy goes: the name it was given, or the pattern's name numbered past
    // the other photos' (and, under keepBoth, past the files on disk).
    QString outputPath(const QString& photo, const run::Naming& naming) const;

    // The copy of `photo` to write now: at outputPath, with `placement` and `jpegCopies`, and
    // under keepBoth numbered past the run's other copies if its name is taken meanwhile.
    CopyOrder copyOrder(const QString& photo, const run::Naming& naming, const Placement& placement,
                        JpegCopies jpegCopies) const;

    // Writes the ordered copy in the background with `mark` (used by that worker only). The
    // photo reads as stamped once the copy is written; a failure is reported in errorMessage
    // and withdraws an earlier stamped status.
    void write(CopyOrder order, std::shared_ptr<Mark> mark);
    void markSkipped(const QString& photo);

    // Blocks until both workers are idle, then delivers their reports.
    void waitUntilIdle();

Q_SIGNALS:
    void photosChanged();
    void indexChanged();
    void previewChanged();
    void photoSizeChanged();
    void photoInfoChanged();
    void statusesChanged();
    void writtenCountChanged();
    void pendingWritesChanged();
    void errorMessageChanged();

private:
    void setPhotos(const QStringList& photos);
    void setIndex(int index);
    void setPreview(const Bitmap& preview);
    void setPhotoSize(Size size);
    void setPhotoInfo(const std::optional<PhotoInfo>& info);
    void setStatuses(const Statuses& statuses);
    void setWrittenCount(int count);
    void setPendingWrites(int count);
    void setErrorMessage(const QString& message);
    void writeFinished(const QString& photo, const QString& message, const QString& written);
    // The name the pattern gives a photo, before any numbering.
    std::filesystem::path candidate(const QString& photo, const run::Naming& naming) const;

    QStringList photos_;
    int index_ = 0;
    Bitmap preview_;
    quint64 previewSerial_ = 0;
    int previewGeneration_ = 0;
    Size photoSize_;
    std::optional<PhotoInfo> photoInfo_;
    Statuses statuses_;
    int writtenCount_ = 0;
    int pendingWrites_ = 0;
    QString errorMessage_;
    QString outputFolder_;
    QSet<QString> written_;
    QHash<QString, QString> outputs_;
    // The copies this run has written, touched only on the write worker: stamping a photo
    // again replaces its own copy even under keepBoth.
    std::shared_ptr<std::set<std::filesystem::path>> ownCopies_ =
        std::make_shared<std::set<std::filesystem::path>>();
    std::unique_ptr<SerialQueue> writeQueue_;
    std::unique_ptr<SerialQueue> previewQueue_;
};

} // namespace orvane
