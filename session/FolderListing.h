#pragma once

#include "workers/Pool.h"

#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

// What the naming example needs of the photo folder: how many photos it holds, and the first
// one with its capture day, as a worker of the pool reads it. Kept while the folder and its first
// photo are unchanged, so that typing in the pattern field does not list a large folder on every
// keystroke.
class FolderListing {
public:
    struct Summary {
        int count = 0;
        std::filesystem::path first; // empty when there are no photos
        std::optional<std::string> firstTaken;
    };

    explicit FolderListing(std::shared_ptr<workers::Pool> pool);
    ~FolderListing();

    // The folder's summary, listed afresh unless a settled folder's listing is known.
    Summary summary(const QString& folder);

private:
    struct Kept;
    std::shared_ptr<workers::Pool> pool_;
    std::unique_ptr<Kept> kept_;
};

} // namespace orvane
