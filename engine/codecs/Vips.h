#pragma once

namespace orvane {

// Starts libvips once per process, through the photo codecs module (see PhotoCodecs.h), with
// only the decoders a photo may be opened with; safe from any thread, cheap after the first
// call. For code that uses libvips itself beside the engine. Throws codecs::Unavailable when
// the module cannot be loaded.
void ensureVipsStarted();

} // namespace orvane
