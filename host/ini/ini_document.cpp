/*
 * Turns an INI file, or INI text in memory, into a ConfigDocument. The path is checked against
 * fileName's size, the parser builds an IniFile, and BuildDocument copies every section and key
 * name and text into the document's string pool, making one ConfigSection per section and one
 * ConfigValue per entry in file order. Every failure passes through FinishLoad, which destroys
 * what was built and leaves an empty document. Each load or init first calls DestroyIniDocument,
 * so a document can be reloaded without leaking its former sections or pool.
 */
#include "host/ini/ini_document.h"

#include <cstdint>
#include <cstring>

#include "core/text.h"
#include "host/ini/ini_names.h"

const char kIniEmptyWord[] = "";
const char kIniTrueWord[] = "TRUE";
const char kIniFalseWord[] = "FALSE";

namespace {

// The words point at static arrays, so no document owns or frees them.
void SetWords(ConfigDocument* doc, int addMissing) {
    doc->addMissing = addMissing;
    doc->emptyWord = kIniEmptyWord;
    doc->trueWord = kIniTrueWord;
    doc->falseWord = kIniFalseWord;
}

// Pools `text` and answers the pooled copy, or none when the pool refuses it.
char* Pool(StringPool& pool, std::string_view text) {
    if (pool.AddText(text.data(), text.size()) == 0) {
        return nullptr;
    }
    return pool.Current();
}

IniResult BuildDocument(const IniFile& file, const char* path, int addMissing, int32_t headroom,
                        ConfigDocument* doc) {
    // Every pooled name and text comes from one line and takes at most the bytes of that line
    // (its line end pays for the terminator); the last line may lack a line end, hence the 1.
    const size_t needed = file.byteSize + 1 + static_cast<size_t>(headroom > 0 ? headroom : 0);
    // The size is passed to Reset as an int32_t, so it must stay below INT32_MAX. For example, a
    // 1000-byte file with the default headroom of 65536 needs 1000 + 1 + 65536 = 66537 bytes.
    if (needed > static_cast<size_t>(INT32_MAX) - 1) {
        return MakeIniError(path, 0, "file is too large for a document");
    }
    doc->strings.Reset(static_cast<int32_t>(needed));
    // A null start means Reset could not allocate the pool.
    if (doc->strings.start == nullptr) {
        return MakeIniError(path, 0,
                            "no memory for the document's %d bytes of text (the host's memory "
                            "service must be bound before documents are loaded)",
                            static_cast<int>(needed));
    }
    for (const IniSection& section : file.sections) {
        char* name = Pool(doc->strings, section.name);
        if (name == nullptr) {
            return MakeIniError(path, section.line, "string storage of the document is full");
        }
        auto* record = new ConfigSection(name);
        if (record == nullptr) {
            return MakeIniError(path, section.line, "no memory for section [%s]",
                                ShownIniName(section.name).c_str());
        }
        // Until Append succeeds the document does not hold the record, so it is deleted here.
        // After that, the document's sections are released by FinishLoad on any later error.
        if (doc->sections.Append(reinterpret_cast<intptr_t>(record)) == 0) {
            delete record;
            return MakeIniError(path, section.line, "no memory for section [%s]",
                                ShownIniName(section.name).c_str());
        }
        for (const IniEntry& entry : section.entries) {
            char* key = Pool(doc->strings, entry.name);
            // The text is pooled only when the key was, so one null check covers both refusals.
            char* text = key != nullptr ? Pool(doc->strings, entry.text) : nullptr;
            if (text == nullptr) {
                return MakeIniError(path, entry.line, "string storage of the document is full");
            }
            auto* value = new ConfigValue(key, text);
            if (value == nullptr) {
                return MakeIniError(path, entry.line, "no memory for key %s",
                                    ShownIniName(entry.name).c_str());
            }
            // Names were checked unique while parsing, so the value is appended directly
            // instead of rescanning the section for every key.
            if (record->values.Append(reinterpret_cast<intptr_t>(value)) == 0) {
                delete value;
                return MakeIniError(path, entry.line, "no memory for key %s",
                                    ShownIniName(entry.name).c_str());
            }
        }
        record->values.Rewind();
    }
    doc->sections.Rewind();
    // This copy always fits, because CheckDocumentPath already rejected paths that are too long.
    CopyText(doc->fileName, path, sizeof doc->fileName);
    SetWords(doc, addMissing);
    return MakeIniSuccess();
}

IniResult FinishLoad(IniResult result, int addMissing, ConfigDocument* doc) {
    // The empty document gets the default pool and keeps addMissing and the words, but its
    // fileName stays empty.
    if (result.ok == 0) {
        DestroyIniDocument(doc);
        InitEmptyIniDocument(doc, "", addMissing);
    }
    return result;
}

IniResult CheckDocumentPath(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return MakeIniError("", 0, "no file name given for the document");
    }
    // The terminator needs a byte, so a path of exactly sizeof(fileName) - 1 bytes is the longest
    // accepted.
    if (std::strlen(path) >= sizeof(ConfigDocument::fileName)) {
        return MakeIniError(path, 0, "path is longer than %d bytes; move the game folder higher up",
                            static_cast<int>(sizeof(ConfigDocument::fileName) - 1));
    }
    return MakeIniSuccess();
}

} // namespace

IniResult LoadIniDocumentFromText(const char* path, const char* data, size_t size, int addMissing,
                                  ConfigDocument* doc, int32_t headroom) {
    // The document is destroyed before the path check, so even a rejected path leaves none of the
    // old content behind.
    DestroyIniDocument(doc);
    IniResult result = CheckDocumentPath(path);
    if (result.ok != 0) {
        IniFile file;
        result = ParseIniText(path, data, size, &file);
        if (result.ok != 0) {
            result = BuildDocument(file, path, addMissing, headroom, doc);
        }
    }
    return FinishLoad(std::move(result), addMissing, doc);
}

IniResult LoadIniDocument(const char* path, int addMissing, ConfigDocument* doc, int32_t headroom) {
    DestroyIniDocument(doc);
    IniResult result = CheckDocumentPath(path);
    if (result.ok != 0) {
        IniFile file;
        result = ParseIniFile(path, &file);
        if (result.ok != 0) {
            result = BuildDocument(file, path, addMissing, headroom, doc);
        }
    }
    return FinishLoad(std::move(result), addMissing, doc);
}

int InitEmptyIniDocument(ConfigDocument* doc, const char* path, int addMissing, int32_t poolSize) {
    DestroyIniDocument(doc);
    // The words are set before any check can fail, so a refused document still has them and
    // addMissing.
    SetWords(doc, addMissing);
    const char* name = path != nullptr ? path : "";
    if (std::strlen(name) >= sizeof doc->fileName) {
        return 0;
    }
    // A negative poolSize is treated as zero.
    doc->strings.Reset(poolSize > 0 ? poolSize : 0);
    if (doc->strings.start == nullptr) {
        return 0;
    }
    CopyText(doc->fileName, name, sizeof doc->fileName);
    return 1;
}

void DestroyIniDocument(ConfigDocument* doc) {
    doc->DestroySections();
    doc->strings.Release();
    std::memset(doc->fileName, 0, sizeof doc->fileName);
}
