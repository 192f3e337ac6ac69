// Texts a plug-in hands the shell, made safe for messages: read at most a given number of bytes
// (a text may be unterminated or too long), quoted with control bytes shown as escapes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// printf-style formatting into a std::string (bounded internally, never throws on format).
// (MinGW's C++ runtime formats with its ANSI printf, which knows %zu and %lld.)
std::string Format(const char* format, ...)
#if defined(__MINGW32__)
    __attribute__((format(gnu_printf, 1, 2)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// How far a plug-in's text is read: the longest path the game's own buffers hold.
constexpr size_t kPluginTextLimit = 260;

// A text handed in by a plug-in, read at most `limit` bytes (it may be unterminated), quoted for
// the journal; none shows as "none".
std::string Quote(const char* text, size_t limit = kPluginTextLimit);
// The same, appended to `out` (no text of its own built: for lines written very often).
void AppendQuoted(std::string& out, const char* text, size_t limit = kPluginTextLimit);
// The same text unquoted ("" for none).
std::string Bounded(const char* text, size_t limit = kPluginTextLimit);
// The same, read in place: a view of the text's bytes.
std::string_view BoundedView(const char* text, size_t limit = kPluginTextLimit);

} // namespace host
