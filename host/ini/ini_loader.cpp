#include "host/ini/ini_loader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "core/text.h"
#include "host/ini/index_table.h"
#include "host/ini/ini_names.h"
#include "platform/platform.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// [begin, end) without the blanks around it.
void Trim(const char*& begin, const char*& end) {
    while (begin < end && IsBlank(*begin)) {
        ++begin;
    }
    while (end > begin && IsBlank(end[-1])) {
        --end;
    }
}

// The end of the line starting at `p` (its "\n", or `stop`), found eight bytes at a time.
// `*plain` becomes false when the line holds a byte that is not text (a control byte other than
// tab, a carriage return not just before the line feed or the end, DEL): CheckTextBytes then
// names it.
const char* ScanLine(const char* p, const char* stop, bool* plain) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    *plain = true;
    const char* q = p;
    while (q < stop) {
        if (stop - q >= 8) {
            uint64_t word;
            std::memcpy(&word, q, sizeof word);
            // A high bit at each byte below 0x20 and at each DEL (where word ^ 0x7F.. is zero);
            // the lowest one marks the first such byte exactly (bytes are little-endian here).
            const uint64_t del = word ^ (kOnes * 0x7F);
            const uint64_t marks =
                ((word - kOnes * 0x20) & ~word & kHighs) | ((del - kOnes) & ~del & kHighs);
            if (marks == 0) {
                q += 8;
                continue;
            }
            q += std::countr_zero(marks) / 8;
        }
        const auto byte = static_cast<unsigned char>(*q);
        if (byte == '\n') {
            return q;
        }
        // A carriage return ends a line with the line feed after it, or the file.
        const bool lineEnd = byte == '\r' && (q + 1 == stop || q[1] == '\n');
        if ((byte < 0x20 && byte != '\t' && !lineEnd) || byte == 0x7F) {
            *plain = false;
        }
        ++q;
    }
    return stop;
}

// Checks that a line holds only text bytes; names the first offending byte.
IniResult CheckTextBytes(const char* path, int line, const char* begin, const char* end) {
    for (const char* p = begin; p < end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        const int column = static_cast<int>(p - begin) + 1;
        if (byte == 0) {
            return MakeIniError(
                path, line, "NUL byte at column %d: this is not a text file; save it as plain text",
                column);
        }
        if (byte == '\r') {
            return MakeIniError(
                path, line,
                "carriage return without line feed at column %d; use CRLF or LF line "
                "ends",
                column);
        }
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            return MakeIniError(
                path, line,
                "control byte 0x%02X at column %d is not text; remove it or save the "
                "file as plain text",
                byte, column);
        }
    }
    return MakeIniSuccess();
}

} // namespace

IniResult MakeIniSuccess() {
    IniResult result;
    result.ok = 1;
    return result;
}

IniResult MakeIniError(const char* path, int line, const char* format, ...) {
    char what[640];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    IniResult result;
    result.line = line;
    result.message = path != nullptr ? path : "";
    if (line > 0) {
        // Appended in two steps: GCC 12's optimiser misreads `":" + std::to_string(...)` as an
        // overlapping copy (-Wrestrict) in release builds.
        result.message += ':';
        result.message += std::to_string(line);
    }
    result.message += ": ";
    result.message += what;
    return result;
}

struct IniFile::Storage {
    std::string bytes;
    std::vector<IniEntry> entries; // of every section, in file order
    IndexTable sectionIndex;       // section names, hashed ignoring case
};

const IniEntry* IniSection::Find(std::string_view key) const {
    for (const IniEntry& entry : entries) {
        if (SameIniName(entry.name, key)) {
            return &entry;
        }
    }
    return nullptr;
}

const IniSection* IniFile::Find(std::string_view section) const {
    if (storage == nullptr) {
        return nullptr;
    }
    const int32_t at = storage->sectionIndex.Find(HashIniName(section), [&](int32_t i) {
        return static_cast<size_t>(i) < sections.size() && SameIniName(sections[i].name, section);
    });
    return at >= 0 ? &sections[static_cast<size_t>(at)] : nullptr;
}

namespace {

// Where a section's entries begin in the file's entry list, while the list still grows.
struct SectionSpan {
    size_t first = 0;
    size_t count = 0;
};

// Parses storage->bytes into `out` (sections) and storage (entries, section index).
IniResult ParseStorage(const char* path, IniFile::Storage* storage, IniFile* out,
                       std::vector<SectionSpan>* spans) {
    std::string& bytes = storage->bytes;
    // The byte just past a name or text is read before it is overwritten: a blank, "=", "]", a
    // line end, or the string's own terminator after the last line.
    const auto Terminate = [](const char* at) { *const_cast<char*>(at) = '\0'; };
    const char* p = bytes.data();
    const char* const stop = p + bytes.size();
    if (bytes.size() >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
        p += 3;
    }
    // Every line holds at most one entry, every "[" opens at most one section: neither list
    // nor the sections' index moves while they are filled.
    size_t lines = 1;
    size_t brackets = 0;
    for (const char* q = p; q < stop;) {
        // Byte-sized counts over runs of at most 255 bytes: a loop the compiler widens.
        const char* runEnd = q + std::min<size_t>(255, static_cast<size_t>(stop - q));
        uint8_t runLines = 0;
        uint8_t runBrackets = 0;
        for (; q < runEnd; ++q) {
            runLines = static_cast<uint8_t>(runLines + (*q == '\n' ? 1 : 0));
            runBrackets = static_cast<uint8_t>(runBrackets + (*q == '[' ? 1 : 0));
        }
        lines += runLines;
        brackets += runBrackets;
    }
    storage->entries.reserve(lines);
    out->sections.reserve(brackets);
    spans->reserve(brackets);
    storage->sectionIndex.Reserve(brackets);
    std::vector<IniEntry>& entries = storage->entries;
    IndexTable& sectionIndex = storage->sectionIndex;
    IndexTable keyIndex; // of a long current section
    constexpr size_t kDirectKeySearch = 16;
    int line = 0;
    while (p < stop) {
        ++line;
        bool plain = true;
        const char* end = ScanLine(p, stop, &plain);
        const char* next = end < stop ? end + 1 : stop;
        if (end > p && end[-1] == '\r') {
            --end;
        }
        const char* begin = p;
        p = next;
        if (static_cast<size_t>(end - begin) > kIniMaxLineLength) {
            return MakeIniError(path, line, "line is longer than %d bytes; shorten it",
                                static_cast<int>(kIniMaxLineLength));
        }
        if (!plain) {
            IniResult bytesOk = CheckTextBytes(path, line, begin, end);
            if (bytesOk.ok == 0) {
                return bytesOk;
            }
        }
        Trim(begin, end);
        if (begin == end || *begin == ';' || *begin == '#') {
            continue;
        }
        if (*begin == '[') {
            const char* close = static_cast<const char*>(std::memchr(begin, ']', end - begin));
            if (close == nullptr) {
                return MakeIniError(path, line, "section header has no closing \"]\"; add it");
            }
            const char* rest = close + 1;
            while (rest < end && IsBlank(*rest)) {
                ++rest;
            }
            if (rest < end && *rest != ';' && *rest != '#') {
                return MakeIniError(path, line,
                                    "unexpected text after the section header; put it on a line of "
                                    "its own");
            }
            const char* nameBegin = begin + 1;
            const char* nameEnd = close;
            Trim(nameBegin, nameEnd);
            if (nameBegin == nameEnd) {
                return MakeIniError(path, line, "empty section name; name the section");
            }
            IniSection section;
            section.name = IniText(nameBegin, static_cast<size_t>(nameEnd - nameBegin));
            Terminate(nameEnd);
            section.line = line;
            const auto index = static_cast<int32_t>(out->sections.size());
            const int32_t first =
                sectionIndex.Insert(HashIniName(section.name), index, [&](int32_t i) {
                    return SameIniName(out->sections[static_cast<size_t>(i)].name, section.name);
                });
            if (first >= 0) {
                return MakeIniError(path, line,
                                    "duplicate section [%s] (first at line %d; names ignore case); "
                                    "merge the two or rename one",
                                    ShownIniName(section.name).c_str(),
                                    out->sections[static_cast<size_t>(first)].line);
            }
            out->sections.push_back(section);
            spans->push_back(SectionSpan{entries.size(), 0});
            keyIndex.Clear();
            continue;
        }
        if (out->sections.empty()) {
            return MakeIniError(path, line,
                                "key outside a section; put a [Section] header above it");
        }
        const char* equals = static_cast<const char*>(std::memchr(begin, '=', end - begin));
        if (equals == nullptr) {
            return MakeIniError(path, line,
                                "expected Key=Value, a [Section] header or a comment; add \"=\" or "
                                "start the line with \";\"");
        }
        const char* nameBegin = begin;
        const char* nameEnd = equals;
        Trim(nameBegin, nameEnd);
        if (nameBegin == nameEnd) {
            return MakeIniError(path, line, "key without a name before \"=\"; name it");
        }
        const char* textBegin = equals + 1;
        const char* textEnd = end;
        Trim(textBegin, textEnd);
        IniEntry entry;
        entry.name = IniText(nameBegin, static_cast<size_t>(nameEnd - nameBegin));
        entry.text = IniText(textBegin, static_cast<size_t>(textEnd - textBegin));
        Terminate(nameEnd);
        Terminate(textEnd);
        entry.line = line;
        // A few keys are compared directly; a section that grows long gets a hash of its names,
        // so that no section costs more than linear time.
        SectionSpan& span = spans->back();
        const IniEntry* earlier = nullptr;
        if (span.count < kDirectKeySearch) {
            for (size_t i = span.first; i < span.first + span.count && earlier == nullptr; ++i) {
                const IniText& name = entries[i].name;
                earlier = name.size() == entry.name.size() && SameIniName(name, entry.name)
                              ? &entries[i]
                              : nullptr;
            }
        } else {
            const auto same = [&](int32_t i) {
                return SameIniName(entries[static_cast<size_t>(i)].name, entry.name);
            };
            if (keyIndex.Empty()) {
                for (size_t i = span.first; i < span.first + span.count; ++i) {
                    keyIndex.Insert(HashIniName(entries[i].name), static_cast<int32_t>(i),
                                    [](int32_t) { return false; }); // names already unique
                }
            }
            const int32_t first = keyIndex.Insert(HashIniName(entry.name),
                                                  static_cast<int32_t>(entries.size()), same);
            earlier = first >= 0 ? &entries[static_cast<size_t>(first)] : nullptr;
        }
        if (earlier != nullptr) {
            return MakeIniError(path, line,
                                "duplicate key %s in section [%s] (first at line %d; names ignore "
                                "case); remove one of them",
                                ShownIniName(entry.name).c_str(),
                                ShownIniName(out->sections.back().name).c_str(), earlier->line);
        }
        entries.push_back(entry);
        ++span.count;
    }
    return MakeIniSuccess();
}

// The error of a file larger than any the reader takes.
IniResult TooLarge(const char* path) {
    return MakeIniError(path, 0, "file is larger than %d bytes; split it or remove unused entries",
                        static_cast<int>(kIniMaxFileSize));
}

// `out` emptied for a new reading of `path`.
void Restart(IniFile* out, const char* path, size_t byteSize) {
    out->path = path != nullptr ? path : "";
    out->byteSize = byteSize;
    out->sections.clear();
    out->storage.reset();
}

// Parses the bytes `storage` holds into `out`; on an error `out` keeps what was read before it.
IniResult ParseOwnedText(const char* path, std::shared_ptr<IniFile::Storage> storage,
                         IniFile* out) {
    out->byteSize = storage->bytes.size();
    if (storage->bytes.size() > kIniMaxFileSize) {
        return TooLarge(path);
    }
    std::vector<SectionSpan> spans;
    const IniResult result = ParseStorage(path, storage.get(), out, &spans);
    for (size_t s = 0; s < spans.size(); ++s) {
        out->sections[s].entries =
            std::span<const IniEntry>(storage->entries.data() + spans[s].first, spans[s].count);
    }
    out->storage = std::move(storage);
    return result;
}

} // namespace

IniResult ParseIniText(const char* path, const char* data, size_t size, IniFile* out) {
    Restart(out, path, size);
    if (size > kIniMaxFileSize) {
        return TooLarge(path);
    }
    auto storage = std::make_shared<IniFile::Storage>();
    storage->bytes.assign(data, size);
    return ParseOwnedText(path, std::move(storage), out);
}

IniResult ParseIniFile(const char* path, IniFile* out) {
    Restart(out, path, 0);
    if (path == nullptr || path[0] == '\0') {
        return MakeIniError("", 0, "no file name given");
    }
    errno = 0;
    int status = platform::kOpenDone;
    // Regular files only: a FIFO named like a game file would otherwise block for good. The
    // platform turns "\\" into the system's separator, leaving double-byte characters whole.
    long long length = -1;
    std::FILE* file = platform::OpenRegularFile(path, &status, &length);
    if (file == nullptr) {
        const int error = errno;
        IniResult result =
            status == platform::kOpenNotRegular
                ? MakeIniError(path, 0,
                               "not a regular file (a folder, FIFO or device); menuhost reads "
                               "regular files only, so it skips it: put a file in its place")
                : MakeIniError(path, 0,
                               "cannot open the file (%s); check that it exists and is readable",
                               std::strerror(error));
        result.notFound = status == platform::kOpenNotFound ? 1 : 0;
        return result;
    }
    std::setvbuf(file, nullptr, _IONBF, 0); // read straight into the text: no second buffer
    auto storage = std::make_shared<IniFile::Storage>();
    std::string& data = storage->bytes;
    // Read at its length when opened (what a file that grows meanwhile is taken to be): one read
    // that fills the buffer. A length not known is read in growing chunks to its end; at most one
    // byte more than the largest file read, so that a larger one is seen to be larger.
    const bool known = length >= 0;
    size_t room = known ? static_cast<size_t>(std::min<unsigned long long>(
                              static_cast<unsigned long long>(length), kIniMaxFileSize + 1))
                        : 64 * 1024;
    size_t size = 0;
    bool failed = false;
    for (;;) {
        data.resize(room);
        size += std::fread(data.data() + size, 1, room - size, file);
        if (size < room || known || room == kIniMaxFileSize + 1) {
            failed = size < room && std::ferror(file) != 0;
            break;
        }
        room = std::min(room * 2, kIniMaxFileSize + 1);
    }
    std::fclose(file);
    data.resize(size);
    if (failed) {
        return MakeIniError(path, 0,
                            "cannot read the file; check that it is a readable file, not a "
                            "directory");
    }
    return ParseOwnedText(path, std::move(storage), out);
}

bool SameIniContent(const IniFile& a, const IniFile& b) {
    if (a.sections.size() != b.sections.size()) {
        return false;
    }
    for (size_t s = 0; s < a.sections.size(); ++s) {
        const std::span<const IniEntry> x = a.sections[s].entries;
        const std::span<const IniEntry> y = b.sections[s].entries;
        if (a.sections[s].name != b.sections[s].name || x.size() != y.size()) {
            return false;
        }
        for (size_t e = 0; e < x.size(); ++e) {
            if (x[e].name != y[e].name || x[e].text != y[e].text) {
                return false;
            }
        }
    }
    return true;
}
