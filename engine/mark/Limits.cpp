#include "engine/mark/Limits.h"

#include "engine/mark/Hazards.h"
#include "engine/mark/SvgText.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

namespace {

// Entities may expand a text this many times over before it counts as unmeasurable.
constexpr std::size_t maxExpansion = 4;
constexpr int maxEntityDepth = 16;

using svgtext::isDigit;
using svgtext::isNameChar;
using svgtext::isNameStart;
using svgtext::isSpace;

// Saturating, so that a measure never wraps around to something small.
std::size_t added(std::size_t a, std::size_t b) {
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

MarkComplexity added(MarkComplexity a, MarkComplexity b) {
    return {added(a.segments, b.segments), added(a.elements, b.elements)};
}

// Segments of path data: each command letter draws one segment per full set of its numbers
// (numbers after a command repeat it), and at least one.
std::size_t pathSegments(std::string_view data) {
    const auto arity = [](char command) -> std::size_t {
        switch (command | 0x20) { // lower case
        case 'h':
        case 'v':
            return 1;
        case 'm':
        case 'l':
        case 't':
            return 2;
        case 's':
        case 'q':
            return 4;
        case 'c':
            return 6;
        case 'a':
            return 7;
        default:
            return 0; // z
        }
    };
    std::size_t segments = 0;
    std::size_t numbers = 0;
    std::size_t perSegment = 2;
    const auto close = [&] {
        segments =
            added(segments,
                  perSegment == 0 || numbers == 0 ? 1 : (numbers + perSegment - 1) / perSegment);
    };
    bool started = false;
    bool inNumber = false;
    bool seenDot = false;
    for (const char c : data) {
        if (isDigit(c)) {
            if (!inNumber) {
                ++numbers;
                inNumber = true;
                seenDot = false;
            }
        } else if (c == '.') {
            if (!inNumber || seenDot) {
                ++numbers; // ".5.5" is two numbers
                inNumber = true;
            }
            seenDot = true;
        } else if ((c == 'e' || c == 'E') && inNumber) {
            // an exponent continues the number
        } else if (isNameStart(c)) {
            if (started) {
                close();
            }
            started = true;
            perSegment = arity(c);
            numbers = 0;
            inNumber = false;
        } else {
            inNumber = false; // a separator or a sign starts the next number
        }
    }
    if (started) {
        close();
    } else if (numbers > 0) {
        segments = added(segments, numbers / 2);
    }
    return segments;
}

// Internal entity declarations: <!ENTITY name "value">. External ones are never loaded.
std::map<std::string, std::string, std::less<>> entitiesOf(std::string_view svg) {
    std::map<std::string, std::string, std::less<>> entities;
    constexpr std::string_view keyword = "<!ENTITY";
    for (std::size_t at = svg.find(keyword); at != std::string_view::npos;
         at = svg.find(keyword, at + 1)) {
        std::size_t i = at + keyword.size();
        while (i < svg.size() && (isSpace(svg[i]) || svg[i] == '%')) {
            ++i;
        }
        const std::size_t nameStart = i;
        while (i < svg.size() && isNameChar(svg[i])) {
            ++i;
        }
        const std::string name(svg.substr(nameStart, i - nameStart));
        while (i < svg.size() && isSpace(svg[i])) {
            ++i;
        }
        if (name.empty() || i >= svg.size() || (svg[i] != '"' && svg[i] != '\'')) {
            continue;
        }
        const std::size_t end = svg.find(svg[i], i + 1);
        if (end == std::string_view::npos) {
            break;
        }
        entities.emplace(name, std::string(svg.substr(i + 1, end - i - 1))); // first one wins
    }
    return entities;
}

// `text` with its references to internal entities replaced, as the parser will see it.
// Nothing when that grows beyond `budget` bytes or nests too deep (including a loop).
class Expander {
public:
    Expander(std::map<std::string, std::string, std::less<>> entities, std::size_t budget)
        : entities_(std::move(entities))
        , budget_(budget) {}

    bool expand(std::string_view text, std::string& out, int depth = 0) {
        if (depth > maxEntityDepth) {
            return false;
        }
        std::size_t from = 0;
        for (std::size_t at = text.find('&'); at != std::string_view::npos;
             at = text.find('&', at + 1)) {
            std::size_t end = at + 1;
            while (end < text.size() && isNameChar(text[end])) {
                ++end;
            }
            if (end == at + 1 || end >= text.size() || text[end] != ';') {
                continue; // a character reference or a stray ampersand
            }
            const auto entity = entities_.find(text.substr(at + 1, end - at - 1));
            if (entity == entities_.end()) {
                continue; // predefined (&amp; ...) or undeclared: left as it is
            }
            if (!append(out, text.substr(from, at - from)) ||
                !expand(entity->second, out, depth + 1)) {
                return false;
            }
            from = end + 1;
            at = end;
        }
        return append(out, text.substr(from));
    }

private:
    bool append(std::string& out, std::string_view piece) {
        if (out.size() + piece.size() > budget_) {
            return false;
        }
        out.append(piece);
        return true;
    }

    std::map<std::string, std::string, std::less<>> entities_;
    std::size_t budget_;
};

// One element of the document: what it draws itself, its children and what it reuses.
struct Node {
    MarkComplexity own{0, 1};
    std::vector<std::size_t> children;
    std::string reuses; // the id a <use> refers to
};

// The first value of attribute `name` in a start tag.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
    std::optional<std::string_view> found;
    svgtext::forEachAttribute(tag, [&](std::string_view n, std::string_view value) {
        if (!found && n == name) {
            found = value;
        }
    });
    return found;
}

class Document {
public:
    explicit Document(std::string_view text) { parse(text); }

    // Everything the document draws; nothing when reuses form a loop.
    std::optional<MarkComplexity> total() {
        MarkComplexity sum;
        for (const std::size_t root : roots_) {
            const auto cost = costOf(root, 0);
            if (!cost) {
                return std::nullopt;
            }
            sum = added(sum, *cost);
        }
        return sum;
    }

private:
    void parse(std::string_view text) {
        std::vector<std::size_t> open;
        svgtext::walk(
            text,
            [&](std::string_view tag) {
                const std::size_t index = nodes_.size();
                nodes_.push_back(nodeFor(tag));
                (open.empty() ? roots_ : nodes_[open.back()].children).push_back(index);
                if (!svgtext::closesItself(tag)) {
                    open.push_back(index);
                }
            },
            [&](std::string_view) {
                if (!open.empty()) {
                    open.pop_back();
                }
            },
            [](std::string_view) {});
    }

    Node nodeFor(std::string_view tag) {
        Node node;
        std::size_t nameEnd = 1;
        while (nameEnd < tag.size() && isNameChar(tag[nameEnd])) {
            ++nameEnd;
        }
        const std::string_view name = tag.substr(1, nameEnd - 1);
        if (const auto d = attribute(tag, "d")) {
            node.own.segments = added(node.own.segments, pathSegments(*d));
        }
        if (const auto points = attribute(tag, "points")) {
            node.own.segments = added(node.own.segments, pathSegments(*points));
        }
        if (const auto id = attribute(tag, "id")) {
            ids_.emplace(std::string(*id), nodes_.size());
        }
        if (name == "use" || name.ends_with(":use")) {
            auto href = attribute(tag, "href");
            if (!href) {
                href = attribute(tag, "xlink:href");
            }
            if (href && href->starts_with("#")) {
                node.reuses = std::string(href->substr(1));
            }
        }
        return node;
    }

    std::optional<MarkComplexity> costOf(std::size_t index, int depth) {
        if (const auto known = costs_.find(index); known != costs_.end()) {
            return known->second;
        }
        if (depth > 256 || !visiting_.emplace(index, true).second) {
            return std::nullopt; // a loop of reuses, or absurdly deep nesting
        }
        MarkComplexity cost = nodes_[index].own;
        for (const std::size_t child : std::vector(nodes_[index].children)) {
            const auto inner = costOf(child, depth + 1);
            if (!inner) {
                return std::nullopt;
            }
            cost = added(cost, *inner);
        }
        if (const auto target = ids_.find(nodes_[index].reuses); target != ids_.end()) {
            const auto inner = costOf(target->second, depth + 1);
            if (!inner) {
                return std::nullopt;
            }
            cost = added(cost, *inner);
        }
        visiting_.erase(index);
        costs_.emplace(index, cost);
        return cost;
    }

    std::vector<Node> nodes_;
    std::vector<std::size_t> roots_;
    std::map<std::string, std::size_t, std::less<>> ids_;
    std::map<std::size_t, MarkComplexity> costs_;
    std::map<std::size_t, bool> visiting_;
};

} // namespace

namespace {

// The text as the parser will see it, entities expanded; nothing when that cannot be bounded.
std::optional<std::string> expanded(std::string_view svg) {
    // The document type declaration only matters through the entities it declares.
    std::string_view body = svg;
    if (const std::size_t doctype = svg.find("<!DOCTYPE"); doctype != std::string_view::npos) {
        const std::size_t subsetEnd = svg.find("]>", doctype);
        if (subsetEnd != std::string_view::npos) {
            body = svg.substr(subsetEnd + 2);
        }
    }
    std::string text;
    Expander expander(entitiesOf(svg), svg.size() * maxExpansion + 4096);
    if (!expander.expand(body, text)) {
        return std::nullopt;
    }
    return text;
}

MeasuredMark measured(const std::string& text) {
    const auto total = Document(text).total();
    return total ? MeasuredMark{true, *total} : MeasuredMark{};
}

} // namespace

MeasuredMark complexityOf(std::string_view svg) {
    const auto text = expanded(svg);
    return text ? measured(*text) : MeasuredMark{};
}

bool withinDrawingLimits(std::string_view svg) {
    const auto text = expanded(svg);
    if (!text) {
        return false;
    }
    const MeasuredMark mark = measured(*text);
    return mark.measurable && mark.complexity.segments <= maxMarkSegments &&
           mark.complexity.elements <= maxMarkElements && drawsSafely(*text, withinDrawingLimits);
}

} // namespace orvane
