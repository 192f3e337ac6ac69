#include "host/picture/picture_text.h"

#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace host {

namespace {

// Widths of the printable ASCII characters in thousandths of the font size, Arial's (and so
// Liberation Sans's) regular face; the bold face is about a tenth wider.
constexpr uint16_t kAsciiWidths[95] = {
    278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, // ' ' - '/'
    556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, // '0' - '?'
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778, // '@' - 'O'
    667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556, // 'P' - '_'
    333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, // '`' - 'o'
    556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,      // 'p' - '~'
};

// The code point of the UTF-8 character at text[*pos], moving *pos past it (the text is well
// formed: it comes from Readable).
uint32_t NextCodePoint(std::string_view text, size_t* pos) {
    const auto lead = static_cast<unsigned char>(text[*pos]);
    size_t count = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (*pos + count > text.size()) {
        count = text.size() - *pos;
    }
    uint32_t value = count == 1 ? lead : lead & (0x3F >> (count - 1));
    for (size_t i = 1; i < count; ++i) {
        value = value << 6 | (static_cast<unsigned char>(text[*pos + i]) & 0x3F);
    }
    *pos += count;
    return value;
}

// Width of one character in thousandths of the font size.
double CharacterWidth(uint32_t c) {
    if (c >= 32 && c < 127) {
        return kAsciiWidths[c - 32];
    }
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6);
    if (wide) {
        return 1000;
    }
    return c >= 0xFF61 && c <= 0xFF9F ? 500 : 600;
}

constexpr const char* kEllipsis = "\xE2\x80\xA6";

bool IsControl(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

std::string Readable(std::string_view bytes, size_t limit) {
    const size_t length = bytes.size() < limit ? bytes.size() : limit;
    std::string out;
    out.reserve(length + length / 2);
    char chunk[512];
    size_t done = 0;
    while (done < length) {
        const size_t read =
            platform::ToUtf8(bytes.data() + done, length - done, chunk, sizeof chunk);
        out.append(chunk);
        if (read == 0) {
            break; // a NUL ends the text
        }
        done += read;
    }
    // Control characters: a line feed stays (a text control breaks its lines there), a tab is a
    // space, any other is U+FFFD.
    std::string clean;
    clean.reserve(out.size());
    for (size_t pos = 0; pos < out.size();) {
        const size_t start = pos;
        const uint32_t c = NextCodePoint(out, &pos);
        if (c == '\n') {
            clean += '\n';
        } else if (c == '\t') {
            clean += ' ';
        } else if (IsControl(c)) {
            clean += "\xEF\xBF\xBD";
        } else {
            clean.append(out, start, pos - start);
        }
    }
    return clean;
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
}

std::string Escaped(std::string_view text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

double TextWidth(std::string_view text, double size, bool bold) {
    double thousandths = 0;
    for (size_t pos = 0; pos < text.size();) {
        thousandths += CharacterWidth(NextCodePoint(text, &pos));
    }
    return thousandths * size / 1000.0 * (bold ? 1.1 : 1.0);
}

std::string FitLine(std::string_view bytes, double width, double size, bool bold) {
    // No character is narrower than a fifth of the size: more bytes than that could never show.
    // A double-byte character takes two bytes.
    const double fits = width / (size * 0.19) + 2;
    const size_t most = fits < 1 ? 1 : static_cast<size_t>(fits) * 2;
    std::string text = Readable(bytes, most);
    for (char& c : text) {
        c = c == '\n' ? ' ' : c;
    }
    const double scale = size / 1000.0 * (bold ? 1.1 : 1.0);
    if (TextWidth(text, size, bold) <= width && bytes.size() <= most) {
        return text;
    }
    const double room = width - CharacterWidth(0x2026) * scale;
    double used = 0;
    size_t end = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        used += CharacterWidth(NextCodePoint(text, &pos)) * scale;
        if (used > room) {
            end = start;
            break;
        }
        end = pos;
    }
    return text.substr(0, end) + kEllipsis;
}

std::string NextLine(std::string_view text, size_t* pos, double width, double size, bool bold) {
    const double scale = size / 1000.0 * (bold ? 1.1 : 1.0);
    const size_t start = *pos;
    size_t end = start;
    size_t lastSpace = std::string_view::npos;
    double used = 0;
    size_t at = start;
    while (at < text.size()) {
        if (text[at] == '\n') {
            end = at;
            *pos = at + 1;
            return std::string(text.substr(start, end - start));
        }
        const size_t before = at;
        const uint32_t c = NextCodePoint(text, &at);
        used += CharacterWidth(c) * scale;
        if (used > width && before > start) {
            if (lastSpace != std::string_view::npos) {
                end = lastSpace;
                *pos = lastSpace + 1;
            } else {
                end = before;
                *pos = before;
            }
            while (*pos < text.size() && text[*pos] == ' ') {
                ++*pos;
            }
            return std::string(text.substr(start, end - start));
        }
        if (c == ' ') {
            lastSpace = before;
        }
    }
    *pos = text.size();
    return std::string(text.substr(start));
}

} // namespace host
