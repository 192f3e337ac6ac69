/*
 * Formatting and quoting helpers for host messages. Format fills a fixed buffer the way printf
 * does. Bounded copies text up to its terminator or a byte limit. Quote builds a printable,
 * double-quoted form of such text.
 */
#include "host/bounded_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace host {

std::string Format(const char* format, ...) {
    // Output longer than 2047 characters is cut at that length, because vsnprintf always leaves
    // room for the terminator.
    char buffer[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) {
        return std::string();
    }
    return std::string(buffer);
}

std::string Bounded(const char* text, size_t limit) {
    if (text == nullptr) {
        return std::string();
    }
    // Reads no further than the first zero byte or `limit` bytes, whichever comes first, so text
    // without a terminator is cut at `limit`.
    const void* end = std::memchr(text, 0, limit);
    const size_t length =
        end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : limit;
    return std::string(text, length);
}

std::string Quote(const char* text, size_t limit) {
    if (text == nullptr) {
        return "none";
    }
    std::string out = "\"";
    const std::string body = Bounded(text, limit);
    for (char c : body) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Control bytes are shown as hex escapes, so "a\tb" becomes "a\x09b" inside the quotes;
        // bytes from 0x80 up are copied as they are.
        if (u < 0x20) {
            out += Format("\\x%02X", u);
        } else if (c == '"') {
            out += "\\\"";
        } else {
            out += c;
        }
    }
    if (std::memchr(text, 0, limit) == nullptr) {
        out += "...(unterminated)";
    }
    out += "\"";
    return out;
}

} // namespace host
