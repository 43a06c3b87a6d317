#pragma once

namespace orvane {

// Starts libvips once per process; safe to call from any thread, cheap after the first call.
// Every engine operation that touches libvips calls it first, so callers never have to.
void ensureVipsStarted();

} // namespace orvane
