// The shell's INI reader: turns an INI file into a plain parsed form (with line numbers) for the
// host's own settings and catalogues; ini_document.h builds the ConfigDocument the plug-ins are
// lent from it.
//
// Accepted syntax, one item a line:
//   [Section]        a section header; white space inside the brackets is trimmed; after "]"
//                    only white space or a ";" / "#" comment may follow
//   Key=Text         a key of the section above; name and text are trimmed; the text may be
//                    empty and is taken as it is (no quoting, no inline comments)
//   ; or # ...       a comment line (leading white space allowed); blank lines are ignored
// Line ends may be LF or CRLF; a UTF-8 byte-order mark at the very start is skipped. Section names
// are unique in a file and key names unique in a section, both ignoring the case of ASCII letters.
//
// Refused, each with the file, the line and what to do: an unterminated section header, an empty
// section or key name, a key outside a section, a line without "=", a duplicate section or key,
// a line longer than kIniMaxLineLength bytes, a byte that is not text (NUL, or a control byte
// other than tab and the line end), a file larger than kIniMaxFileSize, an unreadable file.
//
// Results: an IniResult, whose ok is 1 when the whole file was read, and whose message otherwise
// names the file, the line and what to do (notFound tells a missing file apart).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kIniMaxLineLength = 4096;              // bytes, line end not counted
constexpr size_t kIniMaxFileSize = 16u * 1024u * 1024u; // bytes

struct IniResult {
    int ok = 0;          // 1 when the whole file was read
    int notFound = 0;    // 1 when the file does not exist (ok is then 0)
    int line = 0;        // line of the first error; 0 when the error is not bound to a line
    std::string message; // "<file>:<line>: what is wrong; what to do"; empty when ok
};

// A parsed file: names and texts are views of the file's bytes, which the IniFile holds (shared
// by its copies), so reading a file allocates a few large blocks, not a few a line. Each is
// terminated in place (the byte after it, a blank, "=", "]" or line end, is overwritten once it
// has been read), so it is a C string too. Views stay valid while any copy of the IniFile lives.
class IniText : public std::string_view {
public:
    using std::string_view::basic_string_view;
    const char* c_str() const { return data() != nullptr ? data() : ""; }
    std::string str() const { return std::string(*this); }
    operator std::string() const { return str(); }
};
inline std::string operator+(std::string a, const IniText& b) {
    return a.append(b);
}
inline std::string operator+(const char* a, const IniText& b) {
    return std::string(a).append(b);
}
inline std::string operator+(const IniText& a, std::string_view b) {
    return a.str().append(b);
}

struct IniEntry {
    IniText name; // trimmed
    IniText text; // trimmed, possibly empty
    int line = 0;
};

struct IniSection {
    IniText name; // trimmed
    int line = 0;
    std::span<const IniEntry> entries; // file order

    // The entry of that name ignoring case, or none.
    const IniEntry* Find(std::string_view key) const;
};

struct IniFile {
    std::string path;
    size_t byteSize = 0;
    std::vector<IniSection> sections; // file order

    // The section of that name ignoring case, or none; hashed.
    const IniSection* Find(std::string_view section) const;

    struct Storage; // the bytes, the entries and the sections' index
    std::shared_ptr<const Storage> storage;
};

// True when both hold the same sections and keys, names and texts, in the same order (line numbers
// and file names aside): what a save and a reload must keep.
bool SameIniContent(const IniFile& a, const IniFile& b);

// Parses `size` bytes of INI text; `path` only names the file in messages. `out` holds what was
// read before an error.
[[nodiscard]] IniResult ParseIniText(const char* path, const char* data, size_t size, IniFile* out);
// Reads and parses a file. `path` may use "\" or "/" on every platform.
[[nodiscard]] IniResult ParseIniFile(const char* path, IniFile* out);

// A result that says the whole file was read.
IniResult MakeIniSuccess();
// A failed result: message "<path>:<line>: <formatted text>" (no line part when line is 0).
IniResult MakeIniError(const char* path, int line, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
