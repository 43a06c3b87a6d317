#pragma once

#include "workers/Pool.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

class SerialQueue;

// What the naming example needs of the photo folder: how many photos it holds, and the first
// one with its capture day. Kept while the folder and its first photo are unchanged, so that
// typing in the pattern field does not list a large folder on every keystroke. The day is read
// by a worker of the pool in the background, never waited for: until it is in, the summary has
// none. Lives on the main thread.
class FolderListing : public QObject {
    Q_OBJECT

public:
    struct Summary {
        int count = 0;
        std::filesystem::path first; // empty when there are no photos
        std::optional<std::string> firstTaken;
    };

    explicit FolderListing(std::shared_ptr<workers::Pool> pool, QObject* parent = nullptr);
    // Does not wait for a day being read; its report is dropped.
    ~FolderListing() override;

    // The folder's summary, listed afresh unless a settled folder's listing is known.
    Summary summary(const QString& folder);

Q_SIGNALS:
    // The first photo's day is in: a summary asked for now has it.
    void firstTakenRead();

private:
    struct Kept;
    // The first photo whose day was asked for last, as it was then, and its day once read.
    struct Dated {
        std::filesystem::path photo;
        std::filesystem::file_time_type modified;
        std::optional<std::string> taken = std::nullopt;
    };

    // The day of `first`, as it is at `modified`, when it has been read; else it is sent to be.
    std::optional<std::string> takenOf(const std::filesystem::path& first,
                                       std::filesystem::file_time_type modified);
    void taken(const std::filesystem::path& photo, std::filesystem::file_time_type modified,
               std::optional<std::string> day);

    std::shared_ptr<workers::Pool> pool_;
    std::unique_ptr<Kept> kept_;
    std::optional<Dated> dated_;
    std::unique_ptr<SerialQueue> reader_;
};

} // namespace orvane
