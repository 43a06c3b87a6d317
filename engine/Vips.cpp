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
        // Damaged files are reported to callers as absent results; libvips' own warnings about
        // them would only clutter the terminal of whoever started the program.
        g_log_set_handler(
            "VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
}

} // namespace orvane
