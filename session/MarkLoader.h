#pragma once

#include "workers/Work.h"

#include <filesystem>
#include <memory>
#include <string>

namespace orvane {

class SerialQueue;

// Reads the chosen mark in the background as soon as it is chosen, through a worker, so that
// starting a run does not wait for a large mark to be parsed and checked. The mark read is its
// bytes, sealed, with what the worker found them to be; whoever draws it hands them to a worker.
class MarkLoader {
public:
    using Mark = std::shared_ptr<const workers::SharedMark>;

    explicit MarkLoader(std::shared_ptr<workers::Pool> pool);
    ~MarkLoader();
    MarkLoader(const MarkLoader&) = delete;
    MarkLoader& operator=(const MarkLoader&) = delete;

    // Starts reading `file`, forgetting any other; nothing for an empty path.
    void prepare(const std::filesystem::path& file);

    // The mark of `file`, waiting for its reading to finish: the prepared one while the file is
    // as it was when it was read, else read now. Nothing, with the sentence why, when the file
    // does not hold a mark.
    Mark mark(const std::filesystem::path& file, std::string& problem);

private:
    struct Shared;
    std::shared_ptr<workers::Pool> pool_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<SerialQueue> worker_;
};

} // namespace orvane
