// The logo's path-data reader, on any text: it promises to stop where it cannot read on, never
// to fail, loop or read past the end.
#include "design/SvgPath.h"
#include "fuzz/FuzzInput.h"

#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QPainterPath path = orvane::design::SvgPath::parse(text);
    // The path is drawn into the logo at every size: a point that is not a finite number
    // would spoil the whole drawing.
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        orvane::fuzz::require(std::isfinite(element.x) && std::isfinite(element.y),
                              "every point of the path is finite");
    }
    return 0;
}
