#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// XML as the XMP text editor reads it: a tokenizer that never reads past the text's end and looks
// at every character a bounded number of times, the namespace bindings in scope, and the text of
// a value. Only the XMP text editor includes this. Engine-internal.
namespace orvane::xmp {

inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

inline bool isBlank(std::string_view text) {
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

inline Token piece(Token::Kind kind, std::size_t begin, std::size_t end) {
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

inline Token Tokenizer::next() {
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

inline Token Tokenizer::tag(std::size_t begin) {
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

inline bool is(const Name& name, std::string_view uri, std::string_view local) {
    return name.uri == uri && name.local == local;
}

// The text of an XML value: its character data unwrapped, its references to characters replaced
// by what they stand for.
inline std::string textOf(std::string_view value) {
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

} // namespace orvane::xmp
