// The documents the shell lends the plug-ins, loaded from INI files as ini_loader.h reads them.
//
// LoadIniDocument fills a ConfigDocument as the plug-ins expect of a loaded one:
// fileName set, one section per section and one value per key in file order, every value made by
// the text constructor (type 0 with its integer and float conversions), names and texts in the
// document's pool, which is sized from the file with kIniPoolHeadroom bytes left free for
// additions, and the words kIniEmptyWord, kIniTrueWord and kIniFalseWord (static: they outlive
// every document). Sections and values are allocated with `new` (MEM under the host's tag), the
// pool with MemAlloc, so the host's framework must be bound before a document is loaded.
//
// A document that could not be read completely is never left half-filled: it is emptied and its
// fileName is left empty, so that a Save without a new name fails instead of replacing the file
// that could not be read. The result says why.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/config_document.h"
#include "host/ini/ini_loader.h"

constexpr int32_t kIniPoolHeadroom = 64 * 1024; // free pool bytes after loading

extern const char kIniEmptyWord[]; // ""
extern const char kIniTrueWord[];  // "TRUE"
extern const char kIniFalseWord[]; // "FALSE"

// Loads a file into `doc` (whatever it held is destroyed first). `headroom` is the pool's free
// room after loading.
[[nodiscard]] IniResult LoadIniDocument(const char* path, int addMissing, ConfigDocument* doc,
                                        int32_t headroom = kIniPoolHeadroom);
// The same from text in memory; `path` becomes the fileName.
[[nodiscard]] IniResult LoadIniDocumentFromText(const char* path, const char* data, size_t size,
                                                int addMissing, ConfigDocument* doc,
                                                int32_t headroom = kIniPoolHeadroom);

// Makes `doc` an empty document for `path` (a file that does not exist yet): no sections, a pool
// of `poolSize` free bytes, the words and addMissing set. 0 when the path does not fit fileName
// or the pool cannot be allocated (the document is then empty with an empty fileName).
int InitEmptyIniDocument(ConfigDocument* doc, const char* path, int addMissing,
                         int32_t poolSize = kIniPoolHeadroom);

// Releases the sections, values and pool of a document the host loaded; fileName becomes empty.
void DestroyIniDocument(ConfigDocument* doc);
