// The INI reader and the configuration document's load, save and reload.
#include <set>
#include <string>

#include "core/config_document.h"
#include "fuzz/fuzz_target.h"
#include "host/ini/ini_document.h"
#include "host/ini/ini_loader.h"
#include "host/ini/ini_names.h"

namespace fuzz {

namespace {

// When the text is shorter than the prefix, compare sees the whole text against the whole prefix
// and they differ, so "fuzz" against "fuzz.ini" gives false rather than reading past the end.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// An empty text counts as trimmed; otherwise only the first and last characters are tested against
// the six white space characters, so "a b" passes and " a" or "a\t" fails.
bool IsTrimmed(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    return text.empty() || (std::string(space).find(text.front()) == std::string::npos &&
                            std::string(space).find(text.back()) == std::string::npos);
}

// Counts by walking the document's own section cursor, which is why the document is taken by
// non-const reference; the walk leaves the cursor at null, so a caller that needs the cursor must
// rewind it.
size_t SectionCount(ConfigDocument& doc) {
    size_t count = 0;
    for (doc.sections.Rewind(); doc.sections.cursor != nullptr; doc.sections.Advance()) {
        ++count;
    }
    return count;
}

} // namespace

// Parses the input once with the plain reader and checks what a result promises, then loads the
// same bytes with the document loader and requires both to agree, entry by entry, with nothing
// held afterwards.
int FuzzIniReader(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    IniFile file;
    const IniResult parsed = ParseIniText("fuzz.ini", text, size, &file);
    // A refusal must name the file it was given first, so a message for "fuzz.ini" reads
    // "fuzz.ini...", and must carry a ';' before its advice.
    if (parsed.ok == 0) {
        FUZZ_CHECK(StartsWith(parsed.message, "fuzz.ini"));
        FUZZ_CHECK(parsed.message.find(';') != std::string::npos); // says what to do
    } else {
        FUZZ_CHECK(parsed.message.empty());
        // Section names must be unique after FoldIniName, so two headers that fold to the same
        // form fail the insert, whose second member is then false.
        std::set<std::string> sections;
        // One line counter runs through sections and their entries in reading order, so every
        // entry lies after its header and every header after the previous section's last entry.
        int line = 0;
        for (const IniSection& section : file.sections) {
            FUZZ_CHECK(!section.name.empty() && IsTrimmed(section.name));
            FUZZ_CHECK(sections.insert(FoldIniName(section.name.c_str())).second);
            FUZZ_CHECK(section.line > line);
            line = section.line;
            std::set<std::string> keys;
            for (const IniEntry& entry : section.entries) {
                FUZZ_CHECK(!entry.name.empty() && IsTrimmed(entry.name) && IsTrimmed(entry.text));
                FUZZ_CHECK(keys.insert(FoldIniName(entry.name.c_str())).second);
                FUZZ_CHECK(entry.line > line);
                line = entry.line;
            }
        }
    }

    // The document loader reads the same text the same way and holds nothing on refusal.
    const int baseline = BindHostFramework();
    {
        ConfigDocument doc;
        const IniResult loaded = LoadIniDocumentFromText("fuzz.ini", text, size, 0, &doc);
        // Both readers must accept or refuse the same text, whatever it holds.
        FUZZ_CHECK(loaded.ok == parsed.ok);
        if (loaded.ok == 0) {
            // A refused load must leave no sections and an empty file name behind.
            FUZZ_CHECK(doc.sections.head == nullptr && doc.fileName[0] == 0);
        } else {
            // SectionCount moves the cursor, but the lookups that follow go by name and do not
            // depend on it.
            FUZZ_CHECK(SectionCount(doc) == file.sections.size());
            for (const IniSection& section : file.sections) {
                for (const IniEntry& entry : section.entries) {
                    // One byte over the longest line, so any value that fits on a line fits with
                    // its terminator.
                    char buffer[kIniMaxLineLength + 1];
                    doc.GetString(section.name.c_str(), entry.name.c_str(), "<none>", buffer,
                                  sizeof buffer, 0);
                    FUZZ_CHECK(entry.text == buffer || (entry.text.empty() && buffer[0] == 0));
                }
            }
        }
        // Destroyed inside the block so that the framework count taken afterwards no longer
        // includes this document.
        DestroyIniDocument(&doc);
    }
    FUZZ_CHECK(BindHostFramework() == baseline); // nothing leaked
    return 0;
}

// Load, save, reread and save again: the saved text must hold the same content as the input, and
// saving what was read back must not change a byte.
int FuzzIniRoundTrip(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    IniFile original;
    if (ParseIniText("fuzz.ini", text, size, &original).ok == 0) {
        return 0; // only readable documents are saved
    }
    const int baseline = BindHostFramework();
    // Every run writes the same scratch file, so each run's bytes replace the last run's.
    const std::string path = (ScratchDir() / "round-trip.ini").string();
    {
        ConfigDocument doc;
        // The scratch path is given as the document's file name; Save(nullptr) is then expected to
        // write there, since the saved bytes are read back from that path.
        FUZZ_CHECK(LoadIniDocumentFromText(path.c_str(), text, size, 0, &doc).ok == 1);
        FUZZ_CHECK(doc.Save(nullptr) == 1);
        const std::string saved = ReadBytes(path);
        IniFile reread;
        FUZZ_CHECK(ParseIniText(path.c_str(), saved.data(), saved.size(), &reread).ok == 1);
        // Content is compared, not bytes: the first save may reformat the input freely.
        FUZZ_CHECK(SameIniContent(original, reread));

        // Saving what was read back gives the same bytes.
        ConfigDocument again;
        // This load reads from the disk, not from the fuzz input.
        FUZZ_CHECK(LoadIniDocument(path.c_str(), 0, &again).ok == 1);
        FUZZ_CHECK(again.Save(nullptr) == 1);
        // After one save the format must be a fixed point: the second save's bytes equal the
        // first's.
        FUZZ_CHECK(ReadBytes(path) == saved);
        DestroyIniDocument(&again);
        // Both documents are destroyed before the block ends, for the leak check that follows.
        DestroyIniDocument(&doc);
    }
    FUZZ_CHECK(BindHostFramework() == baseline);
    return 0;
}

} // namespace fuzz
