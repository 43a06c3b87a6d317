#include "engine/metadata/XmpText.h"

#include "engine/metadata/Pictures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane::xmp {

namespace {

constexpr std::string_view rdfUri = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view metaUri = "adobe:ns:meta/";
constexpr std::string_view xmlUri = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view tiffUri = "http://ns.adobe.com/tiff/1.0/";
constexpr std::string_view exifUri = "http://ns.adobe.com/exif/1.0/";
constexpr std::string_view basicUri = "http://ns.adobe.com/xap/1.0/";
constexpr std::string_view containerUri = "http://ns.google.com/photos/1.0/container/";
constexpr std::string_view itemUri = "http://ns.google.com/photos/1.0/container/item/";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isBlank(std::string_view text) {
    return trimmed(text).empty();
}

// A piece of the packet: text (character data too), a tag, or other markup (a comment, an
// instruction).
struct Token {
    enum Kind { text, startTag, endTag, other, malformed, done };
    Kind kind = done;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view name;         // of a tag
    std::size_t attributesEnd = 0; // of a start tag: just after its last attribute
    bool empty = false;            // a start tag closed by "/>"
};

Token piece(Token::Kind kind, std::size_t begin, std::size_t end) {
    Token token;
    token.kind = kind;
    token.begin = begin;
    token.end = end;
    return token;
}

struct Attribute {
    std::string_view name;
    std::size_t begin = 0; // the space before its name, which goes with it when it is removed
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0; // its closing quote
};

// Splits text into tokens, never reading past its end. Every character is looked at a bounded
// number of times: markup left open takes the rest of the text with it, and a tag that breaks
// off resumes where it broke.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text)
        : text_(text) {}

    Token next();
    // The attributes of the last start tag.
    const std::vector<Attribute>& attributes() const { return attributes_; }

private:
    std::size_t nameEnd(std::size_t at) const {
        constexpr std::string_view stops = "/>=<'\"?!";
        while (at < text_.size() && !isSpace(text_[at]) &&
               stops.find(text_[at]) == std::string_view::npos) {
            ++at;
        }
        return at;
    }
    std::size_t spaceEnd(std::size_t at) const {
        while (at < text_.size() && isSpace(text_[at])) {
            ++at;
        }
        return at;
    }
    Token broken(std::size_t begin, std::size_t resume) {
        at_ = std::max(resume, begin + 1);
        return piece(Token::malformed, begin, at_);
    }
    Token tag(std::size_t begin);

    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<Attribute> attributes_;
};

Token Tokenizer::next() {
    const std::size_t begin = at_;
    if (begin >= text_.size()) {
        return {};
    }
    if (text_[begin] != '<') {
        at_ = std::min(text_.find('<', begin), text_.size());
        return piece(Token::text, begin, at_);
    }
    constexpr std::array<std::pair<std::string_view, std::string_view>, 3> runs{{
        {"<!--", "-->"},
        {"<![CDATA[", "]]>"},
        {"<?", "?>"},
    }};
    for (const auto& [open, close] : runs) {
        if (text_.substr(begin, open.size()) == open) {
            const std::size_t end = text_.find(close, begin + open.size());
            if (end == std::string_view::npos) {
                return broken(begin, text_.size());
            }
            at_ = end + close.size();
            return piece(open[2] == '[' ? Token::text : Token::other, begin, at_);
        }
    }
    return tag(begin);
}

Token Tokenizer::tag(std::size_t begin) {
    const bool closing = text_.substr(begin, 2) == "</";
    const std::size_t nameBegin = begin + (closing ? 2 : 1);
    std::size_t at = nameEnd(nameBegin);
    Token token = piece(closing ? Token::endTag : Token::startTag, begin, 0);
    token.name = text_.substr(nameBegin, at - nameBegin);
    if (token.name.empty()) {
        return broken(begin, at);
    }
    attributes_.clear();
    for (;;) {
        const std::size_t afterLast = at;
        at = spaceEnd(at);
        if (at >= text_.size()) {
            return broken(begin, at);
        }
        if (text_[at] == '>' || (!closing && text_.substr(at, 2) == "/>")) {
            token.empty = text_[at] == '/';
            token.attributesEnd = afterLast;
            token.end = at + (token.empty ? 2 : 1);
            at_ = token.end;
            return token;
        }
        if (closing || at == afterLast) {
            return broken(begin, at);
        }
        Attribute attribute{{}, afterLast};
        const std::size_t nameAt = at;
        at = nameEnd(at);
        attribute.name = text_.substr(nameAt, at - nameAt);
        at = spaceEnd(at);
        if (attribute.name.empty() || at >= text_.size() || text_[at] != '=') {
            return broken(begin, at);
        }
        at = spaceEnd(at + 1);
        if (at >= text_.size() || (text_[at] != '"' && text_[at] != '\'')) {
            return broken(begin, at);
        }
        attribute.valueBegin = at + 1;
        attribute.valueEnd = text_.find(text_[at], at + 1);
        if (attribute.valueEnd == std::string_view::npos) {
            return broken(begin, text_.size());
        }
        attributes_.push_back(attribute);
        at = attribute.valueEnd + 1;
    }
}

// The namespace bindings in scope, each found in constant time however deep the nesting.
class Namespaces {
public:
    void push(std::string_view prefix, std::string_view uri) {
        const auto [at, added] = latest_.try_emplace(prefix, bindings_.size());
        bindings_.push_back({prefix, uri, added ? none : at->second});
        at->second = bindings_.size() - 1;
    }
    void pop(std::size_t count) {
        for (; count > 0 && !bindings_.empty(); --count) {
            const Binding& last = bindings_.back();
            if (last.shadowed == none) {
                latest_.erase(last.prefix);
            } else {
                latest_[last.prefix] = last.shadowed;
            }
            bindings_.pop_back();
        }
    }
    std::optional<std::string_view> find(std::string_view prefix) const {
        const auto at = latest_.find(prefix);
        if (at == latest_.end()) {
            return std::nullopt;
        }
        return bindings_[at->second].uri;
    }
    // A prefix in scope for `uri`, looked for once per packet.
    std::optional<std::string_view> prefixOf(std::string_view uri) const {
        for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
            if (it->uri == uri && !it->prefix.empty() && find(it->prefix) == uri) {
                return it->prefix;
            }
        }
        return std::nullopt;
    }

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    struct Binding {
        std::string_view prefix, uri;
        std::size_t shadowed;
    };
    std::vector<Binding> bindings_;
    std::unordered_map<std::string_view, std::size_t> latest_;
};

struct Name {
    std::string_view uri, local;
    bool qualified = false; // in a namespace, even one the packet forgot to declare
};

bool is(const Name& name, std::string_view uri, std::string_view local) {
    return name.uri == uri && name.local == local;
}

// The text of an XML value: its character data unwrapped, its references to characters replaced
// by what they stand for.
std::string textOf(std::string_view value) {
    constexpr std::string_view open = "<![CDATA[";
    std::string out;
    out.reserve(value.size());
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value.substr(at, open.size()) == open) {
            const std::size_t end = std::min(value.find("]]>", at), value.size());
            out.append(value.substr(at + open.size(), end - std::min(end, at + open.size())));
            at = end + 2;
            continue;
        }
        // A reference is short: looking further would make a run of '&' quadratic.
        const std::size_t semicolon =
            value[at] == '&' ? value.substr(at, 12).find(';') : std::string_view::npos;
        if (semicolon == std::string_view::npos) {
            out += value[at];
            continue;
        }
        const std::string_view entity = value.substr(at + 1, semicolon - 1);
        static constexpr std::array<std::pair<std::string_view, char>, 5> named{
            {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}}};
        char c = '\0';
        for (const auto& [word, stands] : named) {
            c = entity == word ? stands : c;
        }
        if (c == '\0' && entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x';
            const std::string digits(entity.substr(hex ? 2 : 1));
            char* end = nullptr;
            const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            c = !digits.empty() && *end == '\0' && code > 0 && code < 128 ? static_cast<char>(code)
                                                                          : '?';
        }
        if (c == '\0') {
            out += value[at];
            continue;
        }
        out += c;
        at += semicolon;
    }
    return out;
}

bool isPicture(std::string_view value) {
    if (value.find_first_of("&<") == std::string_view::npos) {
        return pictures::base64HoldsPicture(value);
    }
    return pictures::base64HoldsPicture(textOf(value));
}

struct Edit {
    std::size_t begin, end;
    std::string text;
};

// What one walk over a packet looks for and changes.
struct Plan {
    bool strict = true; // refuse what is not well-formed, rather than edit around it
    bool upright = false;
    const CopyChanges* copy = nullptr; // sizes, pictures, the added orientation
    std::string_view uri, name;        // one property read, and set or removed
    bool setProperty = false;
    std::optional<std::string_view> value;
};

struct Walked {
    std::string packet;
    bool changed = false;
    std::size_t propertiesLeft = 0;
    std::optional<std::string> found; // the value of the plan's property
};

class Walk {
public:
    Walk(std::string_view packet, const Plan& plan)
        : packet_(packet)
        , plan_(plan) {}
    std::optional<Walked> run();

private:
    // Where an element stands: outside any property (the packet's frame, rdf:Description), a
    // property of its own, or part of one.
    enum class Role { outside, property, inside };
    struct Open {
        std::string_view tag;
        Name name;
        Role role;
        std::size_t removeFrom;   // with the blank line before it
        std::size_t contentBegin; // just after its start tag
        std::size_t bindings;
        bool textOnly = true;
        bool remove = false;
    };
    enum class Action { keep, replace, remove };

    Name resolve(std::string_view qualified, bool attribute) const;
    bool isProperty(const Name& name, bool attribute) const;
    void start(const Token& token, std::size_t removeFrom);
    void finish(Open open, const Token& token, bool hasValue);
    Action act(const Name& name, std::string_view value, bool topLevel, std::string& text);
    void remove(std::size_t begin, std::size_t end);
    void markAtOrientationPlace(const Token& token);
    Walked result();

    std::string_view packet_;
    const Plan& plan_;
    Tokenizer tokens_{packet_};
    Namespaces namespaces_;
    std::vector<Open> stack_;
    std::vector<Edit> edits_;
    std::optional<std::size_t> blankBegin_; // of the blank text just before the next token
    std::optional<std::pair<std::size_t, std::size_t>> padding_;
    std::size_t directory_ = 0; // one past the open container directory in the stack, if any
    std::size_t left_ = 0;
    bool hasTiffOrientation_ = false;
    bool descriptionSeen_ = false;
    std::optional<Edit> orientationPlace_;
    std::optional<std::string> found_;
};

Name Walk::resolve(std::string_view qualified, bool attribute) const {
    const std::size_t colon = qualified.find(':');
    if (colon == std::string_view::npos) {
        // Unprefixed attributes are in no namespace; elements are in the default one.
        const auto uri = attribute ? std::nullopt : namespaces_.find({});
        return {uri.value_or(std::string_view{}), qualified, uri && !uri->empty()};
    }
    const std::string_view prefix = qualified.substr(0, colon);
    Name name{{}, qualified.substr(colon + 1), true};
    if (const auto uri = namespaces_.find(prefix)) {
        name.uri = *uri;
    } else if (prefix == "rdf") { // the packet's frame, undeclared in some damaged packets
        name.uri = rdfUri;
    } else if (prefix == "x") {
        name.uri = metaUri;
    } else if (prefix == "xml") {
        name.uri = xmlUri;
    }
    return name;
}

bool Walk::isProperty(const Name& name, bool attribute) const {
    if (!name.qualified || name.uri == rdfUri || name.uri == xmlUri) {
        return false;
    }
    return name.uri != metaUri ||
           (!attribute && name.local != "xmpmeta" && name.local != "xapmeta");
}

void Walk::remove(std::size_t begin, std::size_t end) {
    // Edits inside what goes are moot.
    while (!edits_.empty() && edits_.back().begin >= begin) {
        edits_.pop_back();
    }
    edits_.push_back({begin, end, {}});
}

Walk::Action Walk::act(const Name& name, std::string_view value, bool topLevel, std::string& text) {
    const CopyChanges* copy = plan_.copy;
    if (copy && isPicture(value)) {
        return Action::remove;
    }
    if (copy && directory_ > 0 && directory_ <= stack_.size() && is(name, itemUri, "Semantic") &&
        trimmed(value) != "Primary") {
        stack_[directory_ - 1].remove = true; // it lists an image the copy does not carry
    }
    if (!topLevel) {
        return Action::keep;
    }
    if (!plan_.name.empty() && is(name, plan_.uri, plan_.name)) {
        found_ = std::string(trimmed(value));
        if (!plan_.setProperty) {
            return Action::keep;
        }
        if (!plan_.value) {
            return Action::remove;
        }
        text = *plan_.value;
        return value == text ? Action::keep : Action::replace;
    }
    hasTiffOrientation_ = hasTiffOrientation_ || is(name, tiffUri, "Orientation");
    if (plan_.upright && name.local == "Orientation") {
        text = "1";
    } else if (copy && !copy->width.empty() &&
               (is(name, exifUri, "PixelXDimension") || is(name, tiffUri, "ImageWidth"))) {
        text = copy->width;
    } else if (copy && !copy->height.empty() &&
               (is(name, exifUri, "PixelYDimension") || is(name, tiffUri, "ImageLength"))) {
        text = copy->height;
    } else {
        return Action::keep;
    }
    return trimmed(value) == text ? Action::keep : Action::replace;
}

// Where tiff:Orientation goes when the packet has none: the first rdf:Description, as an
// attribute (valid whatever form its other properties take), its namespace declared when it is
// not in scope.
void Walk::markAtOrientationPlace(const Token& token) {
    descriptionSeen_ = true;
    std::string text;
    std::string prefix;
    if (const auto bound = namespaces_.prefixOf(tiffUri)) {
        prefix = *bound;
    } else {
        prefix = "tiff";
        for (int n = 1; namespaces_.find(prefix); ++n) {
            prefix = "tiff" + std::to_string(n);
        }
        text = " xmlns:" + prefix + "=\"" + std::string(tiffUri) + "\"";
    }
    text += " " + prefix + ":Orientation=\"1\"";
    orientationPlace_ = Edit{token.attributesEnd, token.attributesEnd, std::move(text)};
}

void Walk::start(const Token& token, std::size_t removeFrom) {
    if (!stack_.empty()) {
        stack_.back().textOnly = false;
    }
    std::size_t bindings = 0;
    for (const Attribute& a : tokens_.attributes()) {
        if (a.name == "xmlns" || a.name.starts_with("xmlns:")) {
            namespaces_.push(a.name.substr(std::min<std::size_t>(a.name.size(), 6)),
                             packet_.substr(a.valueBegin, a.valueEnd - a.valueBegin));
            ++bindings;
        }
    }
    const Name name = resolve(token.name, false);
    const Role parent = stack_.empty() ? Role::outside : stack_.back().role;
    const Role role = parent != Role::outside   ? Role::inside
                      : isProperty(name, false) ? Role::property
                                                : Role::outside;
    Open open{token.name, name, role, removeFrom, token.end, bindings};
    if (role == Role::property) {
        hasTiffOrientation_ = hasTiffOrientation_ || is(name, tiffUri, "Orientation");
        if (plan_.copy && is(name, basicUri, "Thumbnails")) {
            open.remove = true; // pictures of the unmarked photo
        }
    } else if (role == Role::outside && is(name, rdfUri, "Description") && !descriptionSeen_ &&
               plan_.copy && plan_.copy->addOrientation) {
        markAtOrientationPlace(token);
    }
    for (const Attribute& a : tokens_.attributes()) {
        const Name attribute = resolve(a.name, true);
        if (a.name.starts_with("xmlns") || !isProperty(attribute, true)) {
            continue;
        }
        const std::string_view value = packet_.substr(a.valueBegin, a.valueEnd - a.valueBegin);
        std::string text;
        const Action action = act(attribute, value, role == Role::outside, text);
        if (action == Action::remove) {
            remove(a.begin, a.valueEnd + 1);
        } else {
            if (action == Action::replace) {
                edits_.push_back({a.valueBegin, a.valueEnd, std::move(text)});
            }
            left_ += role == Role::outside ? 1 : 0;
        }
    }
    if (token.empty) {
        finish(std::move(open), token, false);
        return;
    }
    if (plan_.copy && role == Role::property && is(name, containerUri, "Directory")) {
        directory_ = stack_.size() + 1;
    }
    stack_.push_back(open);
}

void Walk::finish(Open open, const Token& token, bool hasValue) {
    if (hasValue && open.textOnly && open.role != Role::outside) {
        const std::string_view value =
            packet_.substr(open.contentBegin, token.begin - open.contentBegin);
        std::string text;
        const Action action = act(open.name, value, open.role == Role::property, text);
        if (action == Action::replace) {
            edits_.push_back({open.contentBegin, token.begin, std::move(text)});
        } else if (action == Action::remove) {
            // A qualified value goes with the property it belongs to.
            if (is(open.name, rdfUri, "value") && !stack_.empty()) {
                stack_.back().remove = true;
            } else {
                open.remove = true;
            }
        }
    }
    if (open.remove) {
        remove(open.removeFrom, token.end);
    } else if (open.role == Role::property) {
        ++left_;
    }
    namespaces_.pop(open.bindings);
    if (directory_ > stack_.size()) {
        directory_ = 0;
    }
}

std::optional<Walked> Walk::run() {
    for (;;) {
        const Token token = tokens_.next();
        const std::optional<std::size_t> blankBefore = std::exchange(blankBegin_, std::nullopt);
        switch (token.kind) {
        case Token::done:
            if (plan_.strict && !stack_.empty()) {
                return std::nullopt;
            }
            return result();
        case Token::malformed:
            if (plan_.strict) {
                return std::nullopt;
            }
            [[fallthrough]];
        case Token::other:
            if (!stack_.empty()) {
                stack_.back().textOnly = false;
            }
            // The padding that writers leave for edits in place ends the packet.
            if (blankBefore && stack_.empty() &&
                packet_.substr(token.begin, 13) == "<?xpacket end") {
                padding_ = {*blankBefore, token.begin};
            }
            break;
        case Token::text:
            if (isBlank(packet_.substr(token.begin, token.end - token.begin))) {
                blankBegin_ = token.begin;
            }
            break;
        case Token::startTag:
            start(token, blankBefore.value_or(token.begin));
            break;
        case Token::endTag: {
            if (stack_.empty() || stack_.back().tag != token.name) {
                if (plan_.strict) {
                    return std::nullopt;
                }
                break; // an end tag out of place is passed over
            }
            Open open = std::move(stack_.back());
            stack_.pop_back();
            finish(std::move(open), token, true);
            break;
        }
        }
    }
}

Walked Walk::result() {
    if (orientationPlace_ && !hasTiffOrientation_) {
        const auto at =
            std::upper_bound(edits_.begin(), edits_.end(), orientationPlace_->begin,
                             [](std::size_t begin, const Edit& e) { return begin < e.begin; });
        edits_.insert(at, std::move(*orientationPlace_));
    }
    std::ptrdiff_t growth = 0;
    for (const Edit& e : edits_) {
        growth += static_cast<std::ptrdiff_t>(e.text.size()) -
                  static_cast<std::ptrdiff_t>(e.end - e.begin);
    }
    if (growth > 0 && padding_ && (edits_.empty() || edits_.back().end <= padding_->first)) {
        const std::size_t taken =
            std::min(static_cast<std::size_t>(growth), padding_->second - padding_->first);
        edits_.push_back({padding_->first, padding_->first + taken, {}});
    }
    Walked walked;
    walked.changed = !edits_.empty();
    walked.propertiesLeft = left_;
    walked.found = std::move(found_);
    std::size_t copied = 0;
    for (const Edit& e : edits_) {
        walked.packet.append(packet_.substr(copied, e.begin - copied));
        walked.packet += e.text;
        copied = e.end;
    }
    walked.packet.append(packet_.substr(copied));
    return walked;
}

} // namespace

std::optional<EditedPacket> forCopy(std::string_view packet, const CopyChanges& changes) {
    Plan plan;
    plan.upright = true;
    plan.copy = &changes;
    auto walked = Walk(packet, plan).run();
    if (!walked) {
        return std::nullopt;
    }
    return EditedPacket{std::move(walked->packet), walked->changed, walked->propertiesLeft};
}

std::string withUprightOrientation(std::string packet) {
    Plan plan;
    plan.strict = false;
    plan.upright = true;
    auto walked = Walk(packet, plan).run();
    return walked && walked->changed ? std::move(walked->packet) : packet;
}

std::optional<std::string> property(std::string_view packet, std::string_view uri,
                                    std::string_view name) {
    Plan plan;
    plan.uri = uri;
    plan.name = name;
    const auto walked = Walk(packet, plan).run();
    return walked ? walked->found : std::nullopt;
}

std::optional<std::string> withProperty(std::string_view packet, std::string_view uri,
                                        std::string_view name,
                                        std::optional<std::string_view> value) {
    Plan plan;
    plan.uri = uri;
    plan.name = name;
    plan.setProperty = true;
    plan.value = value;
    auto walked = Walk(packet, plan).run();
    if (!walked) {
        return std::nullopt;
    }
    return std::move(walked->packet);
}

} // namespace orvane::xmp
