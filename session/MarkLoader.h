#pragma once

#include "engine/run/Plan.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace orvane {

class SerialQueue;

// Loads the chosen mark in the background as soon as it is chosen, with the twin the writer
// draws with, so that starting a run does not wait for a large mark to be parsed and checked.
class MarkLoader {
public:
    // The screen's mark and the writer's, from the same bytes.
    struct Marks {
        std::shared_ptr<Mark> screen;
        std::shared_ptr<Mark> writer;
    };

    MarkLoader();
    ~MarkLoader();
    MarkLoader(const MarkLoader&) = delete;
    MarkLoader& operator=(const MarkLoader&) = delete;

    // Starts loading `file`, forgetting any other; nothing for an empty path.
    void prepare(const std::filesystem::path& file);

    // The marks of `file` for one run, waiting for its load to finish: the prepared ones while
    // the file is as it was when they were read, else loaded now. Nothing, with the sentence
    // why, when the file does not hold a mark.
    std::optional<Marks> marks(const std::filesystem::path& file, std::string& problem);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<SerialQueue> worker_;
};

} // namespace orvane
