#include "engine/codecs/vips/Module.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <gmodule.h>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vips/vips8>

namespace orvane::codecs {

namespace {

// libvips would load every module in its folder while starting, and with them libraries for
// formats that are never opened here (and all they link). Its folder is taken from VIPSHOME
// once and kept, so that is pointed where no folder can be while libvips works it out, and
// put back at once.
void startWithoutModules() {
    const char* home = std::getenv("VIPSHOME");
    const std::optional<std::string> saved = home ? std::optional<std::string>(home) : std::nullopt;
    setenv("VIPSHOME", "/dev/null", 1);
    vips_guess_libdir("orvane", "VIPSHOME");
    if (saved) {
        setenv("VIPSHOME", saved->c_str(), 1);
    } else {
        unsetenv("VIPSHOME");
    }
    if (VIPS_INIT("orvane") != 0) {
        vips_error_clear();
    }
}

// The one module wanted: HEIF, where libvips keeps it in a module of its own. Where it is
// built in, there is no such file and nothing to do. Loading it registers its classes.
void loadHeifModule() {
#ifdef ORVANE_VIPS_MODULE_DIR
    const std::string file = ORVANE_VIPS_MODULE_DIR "/vips-heif.so";
    // Asked by access rather than by its status, which a worker may not ask about.
    if (access(file.c_str(), R_OK) != 0) {
        return;
    }
    // Never closed: its classes stay registered for the life of the process.
    if (g_module_open(file.c_str(), G_MODULE_BIND_LAZY) == nullptr) {
        vips_error_clear();
    }
#endif
}

const std::array<const char*, 4> photoLoaders = {"VipsForeignLoadJpeg", "VipsForeignLoadPng",
                                                 "VipsForeignLoadTiff", "VipsForeignLoadHeif"};

void* shutUnlessPhotoLoader(VipsObjectClass* loader, void*) {
    const GType type = G_OBJECT_CLASS_TYPE(loader);
    const bool photo = std::any_of(photoLoaders.begin(), photoLoaders.end(), [&](const char* name) {
        const GType allowed = g_type_from_name(name);
        return allowed != 0 && g_type_is_a(type, allowed);
    });
    if (!photo) {
        vips_operation_block_set(G_OBJECT_CLASS_NAME(loader), TRUE);
    }
    return nullptr;
}

// A photo is only ever decoded as JPEG, PNG, TIFF or HEIF. Every other loader stays shut,
// whatever a file's contents say: some read other files that the contents name, and none is
// needed. Operations libvips itself marks as unsafe for untrusted input too. Blocking marks
// only the classes registered so far, so this follows the loading of any module. It shuts
// loaders one by one and never touches the four, which other threads may be using meanwhile.
void shutOtherLoaders() {
    vips_block_untrusted_set(TRUE);
    vips_class_map_all(g_type_from_name("VipsForeignLoad"), shutUnlessPhotoLoader, nullptr);
}

} // namespace

void startVips() {
    static std::once_flag started;
    std::call_once(started, [] {
        startWithoutModules();
        shutOtherLoaders();
        // Photos are decoded once each; a large operation cache would only hold memory.
        vips_cache_set_max(0);
        // Damaged files are reported to callers as absent results; libvips' own warnings about
        // them would only clutter the terminal of whoever started the program.
        g_log_set_handler(
            "VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
}

void startHeifDecoder() {
    startVips();
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        loadHeifModule();
        shutOtherLoaders();
    });
}

} // namespace orvane::codecs
