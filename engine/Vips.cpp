#include "engine/Vips.h"

#include <mutex>
#include <vips/vips8>

namespace orvane {

void ensureVipsStarted() {
    static std::once_flag started;
    std::call_once(started, [] {
        if (VIPS_INIT("orvane") != 0) {
            vips_error_clear();
        }
        // Photos are decoded once each; a large operation cache would only hold memory.
        vips_cache_set_max(0);
    });
}

} // namespace orvane
