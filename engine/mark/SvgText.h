#pragma once

#include <string_view>

// Reading SVG text without parsing it: enough to measure a mark before the renderer sees it.
// Engine-internal.
namespace orvane::svgtext {

inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

inline bool isNameChar(char c) {
    return isNameStart(c) || isDigit(c) || c == '-' || c == '.';
}

// Walks the markup in order: each start or empty-element tag ("<name ...>", "<name .../>") goes
// to `onStart`, each end tag to `onEnd`, and the text between tags (CDATA sections unwrapped)
// to `onText`. Comments, processing instructions and declarations are passed over.
template <typename Start, typename End, typename Text>
void walk(std::string_view svg, Start&& onStart, End&& onEnd, Text&& onText) {
    std::size_t i = 0;
    while (i < svg.size()) {
        const std::size_t open = svg.find('<', i);
        const std::size_t textEnd = open == std::string_view::npos ? svg.size() : open;
        if (textEnd > i) {
            onText(svg.substr(i, textEnd - i));
        }
        if (open == std::string_view::npos) {
            return;
        }
        if (svg.substr(open, 4) == "<!--") {
            const std::size_t end = svg.find("-->", open + 4);
            i = end == std::string_view::npos ? svg.size() : end + 3;
            continue;
        }
        if (svg.substr(open, 9) == "<![CDATA[") {
            const std::size_t end = svg.find("]]>", open + 9);
            const std::size_t stop = end == std::string_view::npos ? svg.size() : end;
            onText(svg.substr(open + 9, stop - open - 9));
            i = end == std::string_view::npos ? svg.size() : end + 3;
            continue;
        }
        const std::size_t close = svg.find('>', open + 1);
        const std::string_view tag =
            svg.substr(open, (close == std::string_view::npos ? svg.size() : close + 1) - open);
        i = close == std::string_view::npos ? svg.size() : close + 1;
        if (tag.size() < 2) {
            continue;
        }
        if (tag[1] == '/') {
            onEnd(tag);
        } else if (isNameStart(tag[1])) {
            onStart(tag);
        }
    }
}

// Calls `onAttribute(name, value)` for each name="value" (or name='value') of a start tag, in
// order, with the value as written (entities in it are not replaced).
template <typename Attribute>
void forEachAttribute(std::string_view tag, Attribute&& onAttribute) {
    std::size_t i = 1;
    while (i < tag.size() && isNameChar(tag[i])) {
        ++i; // the element's name
    }
    while (i < tag.size()) {
        while (i < tag.size() && (isSpace(tag[i]) || tag[i] == '/')) {
            ++i;
        }
        const std::size_t nameStart = i;
        while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '=' && tag[i] != '>') {
            ++i;
        }
        const std::string_view name = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && isSpace(tag[i])) {
            ++i;
        }
        if (i >= tag.size() || tag[i] != '=') {
            if (i < tag.size() && tag[i] != '>') {
                ++i;
                continue;
            }
            return;
        }
        ++i;
        while (i < tag.size() && isSpace(tag[i])) {
            ++i;
        }
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) {
            continue;
        }
        const std::size_t end = tag.find(tag[i], i + 1);
        const std::size_t stop = end == std::string_view::npos ? tag.size() : end;
        onAttribute(name, tag.substr(i + 1, stop - i - 1));
        i = stop + 1;
    }
}

// Whether a start tag is self-closing ("<name .../>").
inline bool closesItself(std::string_view tag) {
    return tag.size() >= 2 && tag[tag.size() - 2] == '/';
}

} // namespace orvane::svgtext
