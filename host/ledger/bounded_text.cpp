/*
 * Reads texts a plug-in hands in no further than a byte limit, stopping at the first NUL, and
 * builds printf-style and quoted message texts from them; quoting escapes quotes and control bytes
 * and marks a text that filled the limit.
 */
#include "host/ledger/bounded_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace host {

std::string Format(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts output longer than 2047 bytes and still terminates the buffer, so a long
    // message is shortened, not overrun; a format error gives an empty text.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) {
        return std::string();
    }
    return std::string(buffer);
}

std::string_view BoundedView(const char* text, size_t limit) {
    if (text == nullptr) {
        return std::string_view();
    }
    // memchr never reads past limit, so an unterminated text stops there: "abc" with limit 2 gives
    // "ab".
    const void* end = std::memchr(text, 0, limit);
    const size_t length =
        end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : limit;
    return std::string_view(text, length);
}

std::string Bounded(const char* text, size_t limit) {
    return std::string(BoundedView(text, limit));
}

void AppendQuoted(std::string& out, const char* text, size_t limit) {
    if (text == nullptr) {
        out += "none";
        return;
    }
    static const char kHex[] = "0123456789ABCDEF";
    const std::string_view body = BoundedView(text, limit);
    out.reserve(out.size() + body.size() + 2);
    out += '"';
    size_t run = 0; // start of the bytes that need no escape, appended together
    for (size_t i = 0; i < body.size(); ++i) {
        const unsigned char u = static_cast<unsigned char>(body[i]);
        if (u >= 0x20 && u != '"') {
            continue;
        }
        // Each escaped byte first appends the plain run before it, so plain bytes go in blocks; a
        // byte 0x0A shows as \x0A.
        out.append(body.data() + run, i - run);
        run = i + 1;
        if (u == '"') {
            out += "\\\"";
        } else {
            const char escape[] = {'\\', 'x', kHex[u >> 4], kHex[u & 0xF]};
            out.append(escape, sizeof escape);
        }
    }
    out.append(body.data() + run, body.size() - run);
    // A view as long as the limit found no NUL within it, so the text may go on beyond what was
    // read.
    if (body.size() == limit) {
        out += "...(unterminated)";
    }
    out += '"';
}

std::string Quote(const char* text, size_t limit) {
    std::string out;
    AppendQuoted(out, text, limit);
    return out;
}

} // namespace host
