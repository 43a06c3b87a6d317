#pragma once

#include "workers/Worker.h"

#include <filesystem>
#include <vector>

// What the installed worker does: read a photo's facts and preview, parse and draw a mark, and
// compose a stamped copy into the file it is handed, all with the engine, inside the worker.
namespace orvane::workers {

// The tasks by kind.
Tasks photoTasks();

// Everything the libraries would otherwise load from disk on first need (the codec modules,
// libvips and its modules, the font configuration, the loaders of pictures embedded in marks),
// loaded before the worker shuts itself in. Returns the folders of fonts a mark's text may be
// drawn with, which stay readable.
std::vector<std::filesystem::path> prepareForTasks();

} // namespace orvane::workers
