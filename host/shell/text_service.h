// TXT: string tables. A table is a "KEY=Text" file of the game folder's text folder, read once
// when first asked for; keys ignore letter case. A table that cannot be read is named in the
// journal's warnings and its texts are empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/contract.h"
#include "host/shell/journal.h"
#include "host/shell/path_resolver.h"

namespace host {

class HostText final : public TextService {
public:
    // Tables are found under `directory` through `paths`, ignoring letter case.
    HostText(Journal* journal, PathResolver* paths, std::filesystem::path directory)
        : journal_(journal), paths_(paths), directory_(std::move(directory)) {}
    // Tables are found under `directory` from now on; those read so far are forgotten.
    void SetDirectory(std::filesystem::path directory) {
        directory_ = std::move(directory);
        tables_.clear();
    }

    // FormatPilotName: "First Last"; either name alone when the other is empty; "" for two empty
    // names. Each name is read up to 259 bytes; the result is cut to the buffer (never inside a
    // double-byte character) and always terminated.
    MENU_OVERRIDES(MENU_TEXT_SERVICE)

    struct Table {
        bool ok = false;
        std::string error;
        std::vector<std::pair<std::string, std::string>> entries; // key, text in file order
        std::map<std::string, size_t> byKey;                      // folded key -> entry
    };
    // Reads (once) and returns the table named `file` under the text directory.
    const Table& Get(const std::string& file);

private:
    Journal* journal_;
    PathResolver* paths_;
    std::filesystem::path directory_;
    std::map<std::string, Table> tables_; // folded file name -> table
};

// Parses the text of a string table ("KEY=Text" lines, ";" comments, blank lines ignored).
bool ParseStringTable(const std::string& path, const std::string& data, HostText::Table* out);

} // namespace host
