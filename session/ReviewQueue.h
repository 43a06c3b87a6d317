#pragma once

#include "engine/Bitmap.h"
#include "engine/CopyOrder.h"
#include "engine/Geometry.h"
#include "engine/Placement.h"
#include "engine/photo/PhotoInfo.h"
#include "engine/run/Naming.h"
#include "workers/Work.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace orvane {

class SerialQueue;

// The photos of a run and the way through them: which one is under review with its size, facts
// and preview, what became of each (stamped, skipped, or failed with the sentence why), and the
// copies being written. Every photo is read and stamped by the workers of the pool it is given;
// this object never waits for one. A photo's facts and preview are read together on one
// background thread and copies written on another; once the current photo's reading is in, the
// next photo's is asked for ahead on a third, so that moving on shows it at once. All report
// back on the main thread, where this object lives.
class ReviewQueue : public QObject {
    Q_OBJECT

public:
    // Failed: the photo could not be read, or its copy could not be written (see problem).
    enum class PhotoStatus { stamped, skipped, failed };
    Q_ENUM(PhotoStatus)
    using Statuses = QHash<QString, PhotoStatus>;
    // How far the current photo has come: its preview being decoded, shown, or not readable.
    enum class PreviewState { loading, shown, unreadable };

    // Reads a photo's facts and its preview, each absent when it cannot be read; called on the
    // background threads.
    using PreviewReader = std::function<workers::PhotoReading(const std::filesystem::path&)>;

    // `readPreview` defaults to the facts and the preview at the stage's size, read together by
    // a worker of `pool`.
    explicit ReviewQueue(std::shared_ptr<workers::Pool> pool, QObject* parent = nullptr,
                         PreviewReader readPreview = {});
    // Does not wait: queued writes still finish; their reports, like those of previews in
    // flight, are dropped.
    ~ReviewQueue() override;

    QStringList photos() const { return photos_; }
    int index() const { return index_; }
    Bitmap preview() const { return preview_; } // empty when there is none
    PreviewState previewState() const { return previewState_; }
    // Why the current photo shows no preview, as the engine says it; empty unless unreadable.
    QString previewProblem() const;
    // Counts every change of the preview, so that what was measured on one can be kept.
    quint64 previewSerial() const { return previewSerial_; }
    int previewGeneration() const { return previewGeneration_; }
    Size photoSize() const { return photoSize_; }
    std::optional<PhotoInfo> photoInfo() const { return photoInfo_; }
    Statuses statuses() const { return statuses_; }
    // Why a failed photo has no copy, as the engine says it; empty for any other photo.
    QString problem(const QString& photo) const { return problems_.value(photo); }
    // Whether a copy of the photo is still being written.
    bool writing(const QString& photo) const { return writing_.contains(photo); }
    int writtenCount() const { return writtenCount_; }
    int pendingWrites() const { return pendingWrites_; }
    // The last copy that could not be written, as "NAME: sentence"; empty: none. It stays until
    // that photo is written or shown again, or a new run begins.
    QString errorMessage() const { return errorMessage_; }
    QString outputFolder() const { return outputFolder_; }
    const QSet<QString>& written() const { return written_; }
    const QHash<QString, QString>& outputs() const { return outputs_; }

    QString currentPhoto() const; // empty when there is none
    // The photo whose preview is being decoded, or is held, ahead of it; empty: none.
    QString photoAhead() const { return ahead_ ? ahead_->photo : QString(); }
    bool atLast() const { return index_ + 1 >= photos_.size(); }

    // A new run over `photos`, with nothing stamped, skipped or written yet.
    void begin(const QStringList& photos, const QString& outputFolder);
    // Leaves the run: no photos, no preview; a decode still in flight is dropped.
    void end();

    // Shows the photo at `index`, returning at once: its size, facts and preview arrive together
    // (at once when they were read ahead); until then it is loading, with no size and no facts.
    // A photo that cannot be read fails with the engine's sentence. False, and nothing changes,
    // outside the run.
    bool load(int index);

    // Where the photo's copy goes: the name it was given, or the pattern's name numbered past
    // the other photos' (and, under keepBoth, past the files on disk). The shown photo's day is
    // the one read with its preview; any other photo's is read by a worker and waited for, so
    // the main thread only ever asks about the photo it has shown.
    QString outputPath(const QString& photo, const run::Naming& naming) const;

    // The copy of `photo` to write now: at outputPath, with `placement` and `jpegCopies`, and
    // under keepBoth numbered past the run's other copies if its name is taken meanwhile.
    CopyOrder copyOrder(const QString& photo, const run::Naming& naming, const Placement& placement,
                        JpegCopies jpegCopies) const;

    // Has the ordered copy written in the background, by a worker, with `mark`. The photo reads
    // as stamped once the copy is written; a failure is reported in errorMessage and the photo
    // fails with its sentence, whatever became of it before.
    void write(CopyOrder order, std::shared_ptr<const workers::SharedMark> mark);
    // Skipped, unless something became of the photo already.
    void markSkipped(const QString& photo);

    // Blocks until every worker is idle and their reports are delivered, the decode ahead that
    // a delivered preview starts included.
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
    // A file's size and modification time, to tell a preview decoded ahead still holds.
    struct FileStamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    static FileStamp stampOf(const QString& photo);
    // The next photo's preview, decoded ahead: in flight until done, then held with its facts.
    struct Ahead {
        QString photo;
        int ticket = 0;
        FileStamp stamp;
        bool done = false;
        std::optional<PhotoInfo> info = std::nullopt;
        std::optional<Bitmap> preview = std::nullopt;
    };

    void setPhotos(const QStringList& photos);
    void setIndex(int index);
    // `anotherPhoto` publishes it even when it looks the same as the one before.
    void setPreview(const Bitmap& preview, PreviewState state, bool anotherPhoto = false);
    void setPhotoSize(Size size);
    void setPhotoInfo(const std::optional<PhotoInfo>& info);
    void setStatuses(const Statuses& statuses);
    // What became of `photo`: a status or none, and the sentence of a failure.
    void setOutcome(const QString& photo, std::optional<PhotoStatus> status,
                    const QString& problem = {});
    void setWrittenCount(int count);
    void setPendingWrites(int count);
    void setErrorMessage(const QString& message, const QString& photo = {});
    // A photo shown again, or written at last: its error has been seen to.
    void clearErrorOf(const QString& photo);
    // A reading's report: the current photo's facts and preview when `ticket` is the current
    // photo's, held for later when it is the one ahead's, else dropped.
    void previewDecoded(int ticket, const QString& photo, std::optional<Bitmap> decoded,
                        std::optional<PhotoInfo> info);
    // The current photo's facts and preview, as read, published together.
    void showReading(const QString& photo, std::optional<PhotoInfo> info,
                     const std::optional<Bitmap>& decoded, bool anotherPhoto = false);
    // The current photo's preview, decoded or not, on the stage.
    void showPreview(const QString& photo, const std::optional<Bitmap>& decoded,
                     bool anotherPhoto = false);
    // Starts decoding the next photo's preview, unless it is already being decoded or held.
    void readAhead();
    // The decode ahead of `photo` if the file is as it was when it was asked for; any other
    // is dropped.
    std::optional<Ahead> takeAhead(const QString& photo);
    void dropAhead();
    void writeFinished(const QString& photo, const QString& failure, const QString& written);
    // The name the pattern gives a photo, before any numbering.
    std::filesystem::path candidate(const QString& photo, const run::Naming& naming) const;

    QStringList photos_;
    int index_ = 0;
    Bitmap preview_;
    PreviewState previewState_ = PreviewState::loading;
    quint64 previewSerial_ = 0;
    int previewGeneration_ = 0;
    int tickets_ = 0;       // one for each decode asked for
    int currentTicket_ = 0; // the decode whose result goes on the stage
    Size photoSize_;
    std::optional<PhotoInfo> photoInfo_;
    Statuses statuses_;
    QHash<QString, QString> problems_;
    QHash<QString, int> writing_; // copies queued and not yet reported, by photo
    int writtenCount_ = 0;
    int pendingWrites_ = 0;
    QString errorMessage_;
    QString errorPhoto_; // whose copy errorMessage is about
    QString outputFolder_;
    QSet<QString> written_;
    QHash<QString, QString> outputs_;
    // The copies this run has written, touched only on the write worker: stamping a photo
    // again replaces its own copy even under keepBoth.
    std::shared_ptr<std::set<std::filesystem::path>> ownCopies_ =
        std::make_shared<std::set<std::filesystem::path>>();
    std::shared_ptr<workers::Pool> pool_;
    PreviewReader readPreview_;
    std::optional<Ahead> ahead_;
    // The decode on the ahead worker still wanted, shared with that worker: its ticket while
    // queued, the ticket negated once it has started, 0 for none. The worker drops work nobody
    // will see; a queued one can be taken back before it starts.
    std::shared_ptr<std::atomic<int>> aheadWanted_ = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<SerialQueue> writeQueue_;
    std::unique_ptr<SerialQueue> previewQueue_;
    std::unique_ptr<SerialQueue> aheadQueue_;
};

} // namespace orvane
