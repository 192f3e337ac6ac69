// A strict reader of the XML the picture writes, for its tests: elements, attributes (quoted),
// text and the five predefined entities plus numeric references. Anything else (a stray "<" or
// "&", an unclosed or mismatched element, an attribute without quotes, a control character,
// bytes that are not UTF-8) fails the parse with a message, as a browser's XML parser would.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xmltest {

// A parsed element: its name, its attributes keyed by name (so one key holds one value, and Reader
// refuses a repeat), its direct text and its child elements, each child owned by its parent.
struct Node {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text; // the text directly inside it, entities resolved
    // Owned here, so freeing the root frees the whole tree; kept in document order.
    std::vector<std::unique_ptr<Node>> children;

    // A missing attribute and an empty one both give the empty string; check attributes.count to
    // tell them apart.
    std::string Attr(const std::string& key) const {
        const auto it = attributes.find(key);
        return it == attributes.end() ? std::string() : it->second;
    }
    // Pads the class list and the name with spaces so only whole words match: with class="btn
    // big", HasClass("big") finds " big " in " btn big ", while HasClass("bi") does not.
    bool HasClass(const std::string& cls) const {
        const std::string all = " " + Attr("class") + " ";
        return all.find(" " + cls + " ") != std::string::npos;
    }
    // Every element below this one (itself included), in document order.
    void Walk(std::vector<const Node*>* out) const {
        // Pushes this node before its children, a pre-order walk; `out` is appended to, never
        // cleared.
        out->push_back(this);
        for (const auto& c : children) {
            c->Walk(out);
        }
    }
    // All the text inside, children's included.
    std::string AllText() const {
        // The node's own text pieces were already merged, so they all come before any child's: for
        // <a>x<b>y</b>z</a>, a.text is "xz" and AllText gives "xzy", not "xyz".
        std::string all = text;
        for (const auto& c : children) {
            all += c->AllText();
        }
        return all;
    }
};

// A recursive-descent parser that moves pos_ forward through one string; the first Fail sets
// error_, and each later step sees it and unwinds with null. pos_ is never reset, so a Reader
// serves one Parse call.
class Reader {
public:
    // Keeps a reference, not a copy: the string must outlive the Reader.
    explicit Reader(const std::string& xml) : s_(xml) {}

    // The root element, or none with Error() saying what is wrong.
    std::unique_ptr<Node> Parse() {
        // Leading whitespace is skipped, but an XML declaration, comment or doctype is not: its
        // '<' followed by '?' or '!' fails as "a name expected".
        SkipSpace();
        auto root = Element();
        SkipSpace();
        // A null root already has its error recorded, so only content after a complete root needs
        // a message here.
        if (root != nullptr && pos_ != s_.size()) {
            Fail("content after the root element");
            return nullptr;
        }
        return error_.empty() ? std::move(root) : nullptr;
    }
    const std::string& Error() const { return error_; }

private:
    // Keeps the first failure only, with the byte offset where it was found; calls made while
    // callers unwind change nothing. A missing name in a tag therefore reports "a name expected",
    // not the "an unclosed tag" that follows it.
    void Fail(const std::string& what) {
        if (error_.empty()) {
            error_ = what + " at byte " + std::to_string(pos_);
        }
    }
    void SkipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t' || s_[pos_] == '\r')) {
            ++pos_;
        }
    }
    // ASCII letters, digits and - _ : . only; any byte of a multi-byte UTF-8 character ends a
    // name.
    static bool NameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == ':' || c == '.';
    }
    // An empty name records an error but still returns the empty string; callers learn of it
    // through error_ or the next expected character.
    std::string Name() {
        const size_t start = pos_;
        while (pos_ < s_.size() && NameChar(s_[pos_])) {
            ++pos_;
        }
        if (start == pos_) {
            Fail("a name expected");
        }
        return s_.substr(start, pos_ - start);
    }
    // Picks one to four bytes by the code point's range; e.g. 0xE9 gives 0xC0|3 = 0xC3, then
    // 0x80|0x29 = 0xA9.
    static void AppendUtf8(std::string& out, unsigned long c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // Characters up to `end` (exclusive), entities resolved; '<' is refused.
    std::string Chars(char end) {
        // Stops before `end` without consuming it, or at the end of input with pos_ == s_.size();
        // callers tell which and step over the delimiter themselves. A value quoted with " may
        // hold ' and the other way round.
        std::string out;
        while (pos_ < s_.size() && s_[pos_] != end) {
            const auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == '<') {
                Fail("'<' inside text or a value");
                return out;
            }
            // Tab, newline and carriage return are the only bytes below 0x20 let through.
            if (c < 0x20 && c != '\n' && c != '\t' && c != '\r') {
                Fail("a control character");
                return out;
            }
            if (c == '&') {
                // The ';' must come within ten bytes of the '&', so the name between them is at
                // most nine bytes: "&#x1F600;" has its ';' eight bytes on and passes.
                const size_t semi = s_.find(';', pos_);
                if (semi == std::string::npos || semi - pos_ > 10) {
                    Fail("'&' that starts no entity");
                    return out;
                }
                const std::string entity = s_.substr(pos_ + 1, semi - pos_ - 1);
                static const std::map<std::string, std::string> kNamed = {
                    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
                if (kNamed.count(entity) != 0) {
                    out += kNamed.at(entity);
                } else if (entity.size() > 1 && entity[0] == '#') {
                    // Only a lowercase x marks hexadecimal: "&#65;" and "&#x41;" both append "A".
                    const bool hex = entity[1] == 'x';
                    AppendUtf8(out, std::stoul(entity.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10));
                } else {
                    Fail("unknown entity &" + entity + ";");
                    return out;
                }
                // Skips the whole reference, ';' included, so resolved text is never reread as
                // markup: "&lt;" yields a '<' that this loop does not refuse.
                pos_ = semi + 1;
                continue;
            }
            // UTF-8: a lead byte and its continuation bytes.
            size_t count = c < 0x80         ? 1
                           : (c >> 5) == 6  ? 2
                           : (c >> 4) == 14 ? 3
                           : (c >> 3) == 30 ? 4
                                            : 0;
            // A lead byte of the form 10xxxxxx or 11111xxx gives count 0, and a sequence cut off
            // by the end of input fails too. E.g. "é" as C3 A9: 0xC3 >> 5 is 6, so two bytes, and
            // 0xA9 & 0xC0 is 0x80.
            if (count == 0 || pos_ + count > s_.size()) {
                Fail("bytes that are not UTF-8");
                return out;
            }
            for (size_t i = 1; i < count; ++i) {
                if ((static_cast<unsigned char>(s_[pos_ + i]) & 0xC0) != 0x80) {
                    Fail("bytes that are not UTF-8");
                    return out;
                }
            }
            out.append(s_, pos_, count);
            pos_ += count;
        }
        return out;
    }
    // Parses the element at pos_ and, by recursion, its children; returns null on any failure with
    // the message left in error_.
    std::unique_ptr<Node> Element() {
        if (pos_ >= s_.size() || s_[pos_] != '<') {
            Fail("an element expected");
            return nullptr;
        }
        ++pos_;
        auto node = std::make_unique<Node>();
        node->name = Name();
        for (;;) {
            SkipSpace();
            // Also catches a bad name found by Name() just before, adding no new message since
            // Fail keeps the first.
            if (!error_.empty() || pos_ >= s_.size()) {
                Fail("an unclosed tag");
                return nullptr;
            }
            if (s_.compare(pos_, 2, "/>") == 0) {
                pos_ += 2;
                return node;
            }
            if (s_[pos_] == '>') {
                ++pos_;
                break;
            }
            // '=' must follow the name directly: whitespace around it fails as "an attribute
            // without a value".
            const std::string key = Name();
            if (pos_ >= s_.size() || s_[pos_] != '=') {
                Fail("an attribute without a value");
                return nullptr;
            }
            ++pos_;
            if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) {
                Fail("an attribute value without quotes");
                return nullptr;
            }
            const char quote = s_[pos_++];
            const std::string value = Chars(quote);
            // Chars stops at the closing quote or at the end of input; only the latter leaves pos_
            // at the end.
            if (pos_ >= s_.size()) {
                Fail("an unclosed attribute value");
                return nullptr;
            }
            ++pos_;
            // emplace keeps the first value of a repeated key, so a duplicate is reported, not
            // overwritten.
            if (!node->attributes.emplace(key, value).second) {
                Fail("attribute " + key + " twice");
                return nullptr;
            }
        }
        for (;;) {
            // Text before, between and after children is appended into one string, in order.
            node->text += Chars('<');
            if (!error_.empty() || pos_ >= s_.size()) {
                Fail("element " + node->name + " is not closed");
                return nullptr;
            }
            if (s_.compare(pos_, 2, "</") == 0) {
                pos_ += 2;
                // No space is allowed between "</" and the name, though it is before '>'.
                const std::string end = Name();
                if (end != node->name) {
                    Fail("</" + end + "> closes <" + node->name + ">");
                    return nullptr;
                }
                SkipSpace();
                if (pos_ >= s_.size() || s_[pos_] != '>') {
                    Fail("an unclosed end tag");
                    return nullptr;
                }
                ++pos_;
                return node;
            }
            // Anything else that starts with '<' is taken as a child element.
            auto child = Element();
            if (child == nullptr) {
                return nullptr;
            }
            node->children.push_back(std::move(child));
        }
    }

    const std::string& s_;
    // Byte offset into s_; error messages report it.
    size_t pos_ = 0;
    // Empty until the first Fail.
    std::string error_;
};

} // namespace xmltest
