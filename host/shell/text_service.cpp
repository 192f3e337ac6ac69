/*
 * Loads string tables when first asked for and serves the TXT calls over them. Get resolves a name
 * under the text directory, reads the whole file, parses it with ParseStringTable and caches the
 * result by folded name. Each table is therefore read once until SetDirectory clears the cache.
 * Every TXT call goes through Get and then writes a line to the journal.
 */
#include "host/shell/text_service.h"

#include <cstdio>
#include <sstream>

#include "core/text.h"
#include "platform/platform.h"

namespace host {

// Stops at the first bad line, sets out->error and returns false. Entries read before that line
// stay in out, and ok is not touched, so only a full parse sets it.
bool ParseStringTable(const std::string& path, const std::string& data, HostText::Table* out) {
    out->entries.clear();
    out->byKey.clear();
    std::istringstream in(data);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The UTF-8 byte order mark is dropped only from the first line, after its CR is cut.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            line.erase(0, 3);
        }
        size_t first = line.find_first_not_of(" \t");
        // Blank lines and lines whose first non-blank character is ";" are skipped; a ";" later in
        // a line is text.
        if (first == std::string::npos || line[first] == ';') {
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            out->error =
                Format("%s:%d: a string table line is KEY=Text; this line has no \"=\" (write "
                       "KEY=Text, or start a comment with \";\")",
                       path.c_str(), number);
            return false;
        }
        // The key runs from the first non-blank character to the first "=", with trailing blanks
        // cut. The text after "=" is kept as it is, so "  A = x" gives key "A" and text " x".
        std::string key = line.substr(first, eq - first);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) {
            key.pop_back();
        }
        if (key.empty()) {
            out->error =
                Format("%s:%d: the key before \"=\" is empty; name the text", path.c_str(), number);
            return false;
        }
        for (char c : line) {
            if (c == '\0') {
                out->error =
                    Format("%s:%d: the line holds a NUL byte; remove it", path.c_str(), number);
                return false;
            }
        }
        const std::string folded = FoldedCase(key);
        if (out->byKey.count(folded) != 0) {
            out->error = Format("%s:%d: key %s appears twice (keys ignore letter case); remove or "
                                "rename one",
                                path.c_str(), number, key.c_str());
            return false;
        }
        // The index is taken before the append, so it is the new entry's position: the third key
        // gets 2.
        out->byKey[folded] = out->entries.size();
        out->entries.emplace_back(key, line.substr(eq + 1));
    }
    out->ok = true;
    return true;
}

const HostText::Table& HostText::Get(const std::string& file) {
    const std::string folded = FoldedCase(file);
    auto it = tables_.find(folded);
    if (it != tables_.end()) {
        return it->second;
    }
    // The entry is made before reading, so a missing or broken table is cached too. Its warning is
    // given once, and the file is not read again until SetDirectory. References into the map stay
    // valid as other tables are added.
    Table& table = tables_[folded];
    const std::filesystem::path path = paths_->Find(directory_, SplitPluginPath(file));
    const std::string shown = "text/" + file;
    // An empty path from the resolver never reaches the open, so it keeps this not-found status
    // and gets the "not found" message.
    int status = platform::kOpenNotFound;
    std::FILE* in =
        path.empty() ? nullptr : platform::OpenRegularFile(path.string().c_str(), &status);
    if (in == nullptr) {
        table.error = status == platform::kOpenNotRegular
                          ? shown + ": not a regular file (a folder, FIFO or device); menuhost "
                                    "skips it: put the string table file in its place"
                          : shown + ": string table not found; add it to the game folder's text "
                                    "folder";
    } else {
        std::string data;
        char chunk[16384];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
            data.append(chunk, got);
        }
        std::fclose(in);
        // Messages name the file as "text/" plus the caller's name, not as the resolved path.
        ParseStringTable(shown, data, &table);
    }
    if (!table.ok) {
        // The screen goes on with empty texts from this table; the person is told which file
        // and line to mend.
        journal_->Warn(table.error);
    }
    return table;
}

void HostText::LoadStringTable(const char* file) {
    const std::string name = Bounded(file);
    const Table& table = Get(name);
    journal_->Ledger().TableLoaded(file);
    journal_->Call("TXT LoadStringTable(" + Quote(file) + ")" +
                   (table.ok ? Format(" -> %zu entries", table.entries.size())
                             : std::string(" -> not loaded")));
}

// The cached table is kept, so a later load or lookup takes it from the cache, not from disk.
void HostText::UnloadStringTable(const char* file) {
    journal_->Call("TXT UnloadStringTable(" + Quote(file) + ")");
    journal_->Ledger().TableUnloaded(file);
}

void HostText::LookupText(const char* table, const char* key, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) {
        journal_->Ledger().Report(Rule::CallArguments, {"TXT LookupText", "a buffer"});
        return;
    }
    const Table& t = Get(Bounded(table));
    auto it = t.byKey.find(FoldedCase(Bounded(key)));
    const char* text = it != t.byKey.end() ? t.entries[it->second].second.c_str() : "";
    CopyText(buffer, text, static_cast<size_t>(size));
    journal_->Call(Format("TXT LookupText(%s, %s) -> %s", Quote(table).c_str(), Quote(key).c_str(),
                          it != t.byKey.end() ? Quote(buffer).c_str() : "\"\" (no such key)"));
}

// The index counts entries in file order, skipping comments and blank lines: in "; c", "A=x",
// "B=y", index 1 is "y". The returned pointer lives in the cached table until SetDirectory clears
// it.
const char* HostText::GetTextByIndex(const char* table, int32_t index) {
    const Table& t = Get(Bounded(table));
    const bool found = index >= 0 && static_cast<size_t>(index) < t.entries.size();
    const char* text = found ? t.entries[static_cast<size_t>(index)].second.c_str() : "";
    journal_->Call(Format("TXT GetTextByIndex(%s, %d) -> %s", Quote(table).c_str(), index,
                          found ? Quote(text).c_str() : "\"\" (no such entry)"));
    return text;
}

void HostText::FormatPilotName(const char* lastName, const char* firstName, char* buffer,
                               int32_t size) {
    if (buffer == nullptr || size <= 0) {
        journal_->Ledger().Report(Rule::CallArguments, {"TXT FormatPilotName", "a buffer"});
        return;
    }
    const std::string last = Bounded(lastName, 259);
    const std::string first = Bounded(firstName, 259);
    // The space goes in only when both names are non-empty: first "X" and last "Y" give "X Y", and
    // first "" with last "Y" gives "Y".
    std::string name = first;
    if (!first.empty() && !last.empty()) {
        name += " ";
    }
    name += last;
    CopyText(buffer, name.c_str(), static_cast<size_t>(size));
    journal_->Call(Format("TXT FormatPilotName(%s, %s) -> %s", Quote(lastName).c_str(),
                          Quote(firstName).c_str(), Quote(buffer).c_str()));
}

} // namespace host
