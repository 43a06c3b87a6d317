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
// loaded before the worker shuts itself in, or, under Landlock, left readable to be loaded on
// first need. Returns what stays readable: the fonts a mark's text may be drawn with, the
// processor count and, under Landlock, the shared libraries.
std::vector<std::filesystem::path> prepareForTasks(bool landlock);

} // namespace orvane::workers
