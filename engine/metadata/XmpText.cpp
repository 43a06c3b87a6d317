#include "engine/metadata/XmpText.h"

#include <cctype>
#include <string_view>

namespace orvane::xmp {

namespace {

constexpr std::string_view localName = ":Orientation";

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string withUprightOrientation(std::string packet) {
    std::string out;
    std::size_t copied = 0; // what of `packet` is already in `out`
    std::size_t at = 0;
    while ((at = packet.find(localName, at)) != std::string::npos) {
        const std::size_t colon = at;
        const std::size_t end = colon + localName.size();
        at = end;
        std::size_t prefix = colon;
        while (prefix > 0 && isNameChar(packet[prefix - 1])) {
            --prefix;
        }
        if (prefix == colon || end >= packet.size() || isNameChar(packet[end])) {
            continue; // no prefix, or a longer name such as OrientationX
        }
        const char before = prefix > 0 ? packet[prefix - 1] : '\0';

        // The value's span, from `first` to `last`.
        std::size_t first = std::string::npos;
        std::size_t last = std::string::npos;
        if (isSpace(before)) {
            // An attribute: name = "value" or 'value'.
            std::size_t p = end;
            while (p < packet.size() && isSpace(packet[p])) {
                ++p;
            }
            if (p >= packet.size() || packet[p] != '=') {
                continue;
            }
            ++p;
            while (p < packet.size() && isSpace(packet[p])) {
                ++p;
            }
            if (p >= packet.size() || (packet[p] != '"' && packet[p] != '\'')) {
                continue;
            }
            first = p + 1;
            last = packet.find(packet[p], first);
        } else if (before == '<') {
            // An element with simple content: <prefix:Orientation ...>value</...>.
            const std::size_t close = packet.find('>', end);
            if (close == std::string::npos || packet[close - 1] == '/') {
                continue;
            }
            first = close + 1;
            last = packet.find('<', first);
            if (last == std::string::npos || packet.compare(last, 2, "</") != 0) {
                continue; // structured content, not a value
            }
        } else {
            continue;
        }
        if (last == std::string::npos) {
            continue;
        }
        out.append(packet, copied, first - copied);
        out += '1';
        copied = last;
        at = last;
    }
    if (copied == 0) {
        return packet;
    }
    out.append(packet, copied);
    return out;
}

} // namespace orvane::xmp
