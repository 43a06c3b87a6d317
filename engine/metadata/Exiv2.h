#pragma once

namespace orvane {

// Sets exiv2 up once per process: no log output, HEIF support, and its XMP toolkit with a lock,
// so that threads may read and write XMP at the same time (the session reads facts on the main
// thread while a copy is written on another). Every engine operation that uses exiv2 calls it
// first; it must come before any other exiv2 use, which would set the toolkit up unlocked.
void ensureExiv2Started();

} // namespace orvane
