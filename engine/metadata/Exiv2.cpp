#include "engine/metadata/Exiv2.h"

#include <exiv2/exiv2.hpp>
#include <mutex>

namespace orvane {

namespace {

std::mutex xmpToolkitLock;

void lockXmpToolkit(void* mutex, bool lock) {
    auto* m = static_cast<std::mutex*>(mutex);
    if (lock) {
        m->lock();
    } else {
        m->unlock();
    }
}

} // namespace

void ensureExiv2Started() {
    static std::once_flag started;
    std::call_once(started, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpToolkitLock);
        // Where a main XMP packet names its extension, which exiv2 does not know by itself.
        Exiv2::XmpProperties::registerNs("http://ns.adobe.com/xmp/note/", "xmpNote");
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

} // namespace orvane
