#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A small XML tokenizer for text that is edited where it stands: it reports where each piece
// lies rather than building a tree, never reads past the end of its text and looks at every
// character a bounded number of times, whatever the text holds. Engine-internal.
namespace orvane::xml {

bool isSpace(char c);
std::string_view trimmed(std::string_view text);

// A piece of the text: text (character data too), a tag, or other markup (a comment, an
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

struct Attribute {
    std::string_view name;
    std::size_t begin = 0; // the space before its name, which goes with it when it is removed
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0; // its closing quote
};

// Splits text into tokens. Markup left open takes the rest of the text with it, and a tag that
// breaks off resumes where it broke.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text)
        : text_(text) {}

    Token next();
    // The attributes of the last start tag.
    const std::vector<Attribute>& attributes() const { return attributes_; }

private:
    std::size_t nameEnd(std::size_t at) const;
    std::size_t spaceEnd(std::size_t at) const;
    Token broken(std::size_t begin, std::size_t resume);
    Token tag(std::size_t begin);

    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<Attribute> attributes_;
};

// The namespace bindings in scope, each found in constant time however deep the nesting.
class Namespaces {
public:
    void push(std::string_view prefix, std::string_view uri) {
        const auto [at, added] = latest_.try_emplace(prefix, bindings_.size());
        bindings_.push_back({prefix, uri, added ? none : at->second});
        at->second = bindings_.size() - 1;
    }
    // Ends the scope of the last `count` bindings.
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
    // A prefix in scope for `uri`: a walk over every binding, for use once per text.
    std::optional<std::string_view> prefixOf(std::string_view uri) const;

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    struct Binding {
        std::string_view prefix, uri;
        std::size_t shadowed;
    };
    std::vector<Binding> bindings_;
    std::unordered_map<std::string_view, std::size_t> latest_;
};

// The text of an XML value: its character data unwrapped, its references to characters replaced
// by what they stand for.
std::string textOf(std::string_view value);

} // namespace orvane::xml
