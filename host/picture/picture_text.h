// Texts of the game as the picture draws them: bytes in the active code page (from a plug-in or
// a game file, possibly too long) turned into UTF-8 through the platform layer, made safe to
// stand in SVG and HTML, and measured so that a text fits the box it is drawn in.
//
// Nothing here reads more bytes of a text than its box can show: a text of any length costs
// what is drawn of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// At most `limit` bytes of `bytes` in UTF-8 (a byte sequence that is no character of the code
// page becomes U+FFFD), with control characters drawn as U+FFFD too: markup may hold neither.
std::string Readable(std::string_view bytes, size_t limit = 4096);

// `text` (UTF-8) escaped for an XML or HTML text node or a quoted attribute value.
std::string Escaped(std::string_view text);
// Appends the same to `out`.
void AppendEscaped(std::string& out, std::string_view text);

// The width `text` (UTF-8) takes at `size` pixels in the picture's font (Arial's measures, which
// Liberation Sans shares), an estimate within a few per cent for Latin text.
double TextWidth(std::string_view text, double size, bool bold);

// `bytes` made readable and cut to `width` pixels at `size` (ending in "..." as one character
// when it was cut): what a one-line box of that width shows.
std::string FitLine(std::string_view bytes, double width, double size, bool bold);

// Fills one line of `width` pixels from `text` (UTF-8) at *pos, breaking after a space where
// one is in reach and inside a word where none is; a line feed ends the line too. Moves *pos
// past the line and the breaks that end it. The line, without its break.
std::string NextLine(std::string_view text, size_t* pos, double width, double size, bool bold);

} // namespace host
