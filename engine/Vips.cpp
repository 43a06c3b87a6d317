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
        // A photo is only ever decoded as JPEG, PNG, TIFF or HEIF. Every other loader stays shut,
        // whatever a file's contents say: some read other files that the contents name, and
        // none is needed. Operations libvips itself marks as unsafe for untrusted input too.
        vips_block_untrusted_set(TRUE);
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* loader : {"VipsForeignLoadJpeg", "VipsForeignLoadPng",
                                   "VipsForeignLoadTiff", "VipsForeignLoadHeif"}) {
            vips_operation_block_set(loader, FALSE);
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
