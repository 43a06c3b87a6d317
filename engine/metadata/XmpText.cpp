/*
 * Edits XMP packets in their text in one forward pass, recording byte-range edits instead of
 * rebuilding the XML. Walk drives a Tokenizer over the text and keeps a stack of open elements,
 * each with the namespace bindings its start tag pushed. Each element is classed as frame
 * (outside), top-level property, or part of one. act decides per value whether to keep, replace or
 * remove it according to the Plan. At the end, result inserts any pending orientation attribute,
 * takes growth out of trailing padding and splices the edits into a new string. The four public
 * functions differ only in the Plan they hand the walk.
 */
#include "engine/metadata/XmpText.h"

#include "engine/metadata/Pictures.h"
#include "engine/metadata/XmlText.h"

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

// Values holding & or < go through textOf first, so escaped base64 is judged as the text it stands
// for.
bool isPicture(std::string_view value) {
    if (value.find_first_of("&<") == std::string_view::npos) {
        return pictures::base64HoldsPicture(value);
    }
    return pictures::base64HoldsPicture(textOf(value));
}

// Replaces the bytes in [begin, end) with text: an empty range inserts, an empty text deletes.
struct Edit {
    std::size_t begin, end;
    std::string text;
};

// What one walk over a packet looks for and changes.
struct Plan {
    bool strict = true; // refuse what is not well-formed, rather than edit around it
    // Set every top-level Orientation to 1, whatever its namespace.
    bool upright = false;
    const CopyChanges* copy = nullptr; // sizes, pictures, the added orientation
    std::string_view uri, name;        // one property read, and set or removed
    // When false the property is only read; when true, value decides: nullopt removes it, anything
    // else replaces its value.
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
    // One element on the stack, from its start tag until its end tag is met.
    struct Open {
        std::string_view tag;
        Name name;
        Role role;
        std::size_t removeFrom;   // with the blank line before it
        std::size_t contentBegin; // just after its start tag
        // How many namespace bindings its start tag pushed; finish pops the same number.
        std::size_t bindings;
        // Stays true until a child element or other markup is seen, so only pure text counts as a
        // value.
        bool textOnly = true;
        // Set by the element itself or by a child; finish then removes everything from removeFrom
        // through its end tag.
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
    // Declared after packet_, so it is built from the view already set.
    Tokenizer tokens_{packet_};
    Namespaces namespaces_;
    std::vector<Open> stack_;
    // Kept in ascending order of begin and without overlaps, which the splice in result relies on.
    std::vector<Edit> edits_;
    std::optional<std::size_t> blankBegin_; // of the blank text just before the next token
    // The blank text just before a top-level <?xpacket end, which can absorb growth.
    std::optional<std::pair<std::size_t, std::size_t>> padding_;
    std::size_t directory_ = 0; // one past the open container directory in the stack, if any
    // Top-level properties kept so far: attributes of frame elements, and property elements not
    // removed.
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
        // Counts as qualified only when a non-empty default namespace is in scope.
        return {uri.value_or(std::string_view{}), qualified, uri && !uri->empty()};
    }
    const std::string_view prefix = qualified.substr(0, colon);
    // A prefixed name is qualified even when its prefix is unbound and no fallback below applies,
    // leaving its uri empty.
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

// Unqualified names and frame names are never properties; in the meta namespace only elements
// other than xmpmeta and xapmeta are.
bool Walk::isProperty(const Name& name, bool attribute) const {
    if (!name.qualified || name.uri == rdfUri || name.uri == xmlUri) {
        return false;
    }
    return name.uri != metaUri ||
           (!attribute && name.local != "xmpmeta" && name.local != "xapmeta");
}

// Relies on edits_ being in document order, so every edit beginning at or after begin lies inside
// the span now removed.
void Walk::remove(std::size_t begin, std::size_t end) {
    // Edits inside what goes are moot.
    while (!edits_.empty() && edits_.back().begin >= begin) {
        edits_.pop_back();
    }
    edits_.push_back({begin, end, {}});
}

// Decides the fate of one value and fills text when it is replaced. Picture removal and directory
// marking apply at any depth; the plan's property, orientation and size rewriting apply to
// top-level properties only.
Walk::Action Walk::act(const Name& name, std::string_view value, bool topLevel, std::string& text) {
    const CopyChanges* copy = plan_.copy;
    if (copy && isPicture(value)) {
        return Action::remove;
    }
    // Only while a container directory is open: an item whose Semantic is anything but Primary
    // marks the whole directory for removal.
    if (copy && directory_ > 0 && directory_ <= stack_.size() && is(name, itemUri, "Semantic") &&
        trimmed(value) != "Primary") {
        stack_[directory_ - 1].remove = true; // it lists an image the copy does not carry
    }
    if (!topLevel) {
        return Action::keep;
    }
    if (!plan_.name.empty() && is(name, plan_.uri, plan_.name)) {
        // Recorded whether reading or setting. The untrimmed value is compared below, so
        // surrounding blanks alone also cause a replacement.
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
    // Noted so that result adds no second tiff:Orientation.
    hasTiffOrientation_ = hasTiffOrientation_ || is(name, tiffUri, "Orientation");
    // Matched by local name only, so exif:Orientation or any other prefix is set too.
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
    // Compared trimmed: " 1 " counts as 1 and is kept.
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
        // Takes the first free prefix: tiff, then tiff1, tiff2 and so on while each one is bound.
        for (int n = 1; namespaces_.find(prefix); ++n) {
            prefix = "tiff" + std::to_string(n);
        }
        text = " xmlns:" + prefix + "=\"" + std::string(tiffUri) + "\"";
    }
    text += " " + prefix + ":Orientation=\"1\"";
    // A zero-width edit at the end of the attributes, held back until result knows whether the
    // packet already has tiff:Orientation.
    orientationPlace_ = Edit{token.attributesEnd, token.attributesEnd, std::move(text)};
}

// Bindings are pushed before any name is resolved, so a prefix declared on a tag applies to that
// tag and its attributes.
void Walk::start(const Token& token, std::size_t removeFrom) {
    if (!stack_.empty()) {
        stack_.back().textOnly = false;
    }
    std::size_t bindings = 0;
    for (const Attribute& a : tokens_.attributes()) {
        if (a.name == "xmlns" || a.name.starts_with("xmlns:")) {
            // Skipping six characters turns xmlns:p into p and a plain xmlns into the empty
            // default prefix.
            namespaces_.push(a.name.substr(std::min<std::size_t>(a.name.size(), 6)),
                             packet_.substr(a.valueBegin, a.valueEnd - a.valueBegin));
            ++bindings;
        }
    }
    const Name name = resolve(token.name, false);
    const Role parent = stack_.empty() ? Role::outside : stack_.back().role;
    // Anything below a property is part of it; a child of the frame is a property only when
    // isProperty says so.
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
    // Attributes of frame elements are top-level properties; on any other element act sees them as
    // nested values.
    for (const Attribute& a : tokens_.attributes()) {
        const Name attribute = resolve(a.name, true);
        if (a.name.starts_with("xmlns") || !isProperty(attribute, true)) {
            continue;
        }
        const std::string_view value = packet_.substr(a.valueBegin, a.valueEnd - a.valueBegin);
        std::string text;
        const Action action = act(attribute, value, role == Role::outside, text);
        if (action == Action::remove) {
            // valueEnd + 1 takes the closing quote as well.
            remove(a.begin, a.valueEnd + 1);
        } else {
            if (action == Action::replace) {
                edits_.push_back({a.valueBegin, a.valueEnd, std::move(text)});
            }
            left_ += role == Role::outside ? 1 : 0;
        }
    }
    // A self-closing element is finished at once with no value: it is never pushed, and its
    // bindings are popped straight away.
    if (token.empty) {
        finish(std::move(open), token, false);
        return;
    }
    if (plan_.copy && role == Role::property && is(name, containerUri, "Directory")) {
        // One past the index the element is about to take on the stack.
        directory_ = stack_.size() + 1;
    }
    stack_.push_back(open);
}

void Walk::finish(Open open, const Token& token, bool hasValue) {
    // Only elements holding nothing but text have a value to act on; self-closing ones are
    // skipped.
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
        // Takes the blank text before the start tag with it.
        remove(open.removeFrom, token.end);
    } else if (open.role == Role::property) {
        ++left_;
    }
    namespaces_.pop(open.bindings);
    // The directory is closed once the stack shrinks below its position.
    if (directory_ > stack_.size()) {
        directory_ = 0;
    }
}

std::optional<Walked> Walk::run() {
    for (;;) {
        const Token token = tokens_.next();
        // Blank text counts only when it comes immediately before this token.
        const std::optional<std::size_t> blankBefore = std::exchange(blankBegin_, std::nullopt);
        switch (token.kind) {
        case Token::done:
            // A strict walk fails when elements are still open at the end.
            if (plan_.strict && !stack_.empty()) {
                return std::nullopt;
            }
            return result();
        case Token::malformed:
            if (plan_.strict) {
                return std::nullopt;
            }
            // A lenient walk treats a malformed token as other markup.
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
            // Only blank text is remembered; any other text leaves blankBegin_ cleared for the
            // next token.
            if (isBlank(packet_.substr(token.begin, token.end - token.begin))) {
                blankBegin_ = token.begin;
            }
            break;
        case Token::startTag:
            start(token, blankBefore.value_or(token.begin));
            break;
        case Token::endTag: {
            // Matched by the literal tag text, prefix included.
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
    // Inserted at its place in begin order, after any edit that starts at the same offset.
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
    // Only when no edit reaches past the padding's start, which keeps the list ordered. With 4
    // bytes of growth and 100 bytes of padding, the first 4 padding bytes go.
    if (growth > 0 && padding_ && (edits_.empty() || edits_.back().end <= padding_->first)) {
        const std::size_t taken =
            std::min(static_cast<std::size_t>(growth), padding_->second - padding_->first);
        edits_.push_back({padding_->first, padding_->first + taken, {}});
    }
    Walked walked;
    // A packet with no edits comes back byte for byte.
    walked.changed = !edits_.empty();
    walked.propertiesLeft = left_;
    walked.found = std::move(found_);
    std::size_t copied = 0;
    // Copies the text between edits, then each edit's replacement, in turn.
    for (const Edit& e : edits_) {
        walked.packet.append(packet_.substr(copied, e.begin - copied));
        walked.packet += e.text;
        copied = e.end;
    }
    walked.packet.append(packet_.substr(copied));
    return walked;
}

} // namespace

// Strict: a packet that is not well-formed yields nothing.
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
    // Falls back to the input when the walk fails or changes nothing.
    return walked && walked->changed ? std::move(walked->packet) : packet;
}

std::optional<std::string> property(std::string_view packet, std::string_view uri,
                                    std::string_view name) {
    Plan plan;
    plan.uri = uri;
    plan.name = name;
    const auto walked = Walk(packet, plan).run();
    // Nothing when the packet is malformed or when no top-level simple value of that property was
    // seen.
    return walked ? walked->found : std::nullopt;
}

// A packet without the property comes back unchanged; the property is never added.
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
