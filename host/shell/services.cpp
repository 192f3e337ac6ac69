/*
 * Implements the shell's services for plug-ins: each call is journaled and checked against the
 * journal's ledger, which decides whether a holder may be written, a label destroyed or a document
 * given back. The display owns its labels and keeps destroyed ones until Forget. Lent documents
 * pass through DocumentLender, which on give-back or Settle retags the blocks the plug-in added to
 * the host's tag. String tables are read once per folded file name and cached, failures included.
 * The game-data wrappers forward to their catalogues and journal the results, and HostShell hands
 * out registered services by identifier.
 */
#include "host/shell/services.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/text.h"
#include "platform/platform.h"

namespace host {

namespace {

// The holder is known only as the address of a pointer-sized slot, so its content is read and
// written by byte copy.
template <typename T> T* ReadHolder(void* holder) {
    T* value = nullptr;
    std::memcpy(&value, holder, sizeof value);
    return value;
}

void WriteHolder(void* holder, void* value) {
    std::memcpy(holder, &value, sizeof value);
}

} // namespace

// Null memory or a null document adopts nothing and returns 0. Only blocks whose tag changed are
// counted: one section of two values plus a string area, all under the plug-in's tag, gives 1 node
// + 1 section + 2×(node+value) + 1 = 7.
size_t AdoptDocument(HostMemory* memory, ConfigDocument* document) {
    if (memory == nullptr || document == nullptr) {
        return 0;
    }
    size_t moved = 0;
    auto adopt = [&](const void* block) {
        bool changed = false;
        if (block != nullptr && memory->Retag(block, kHostTag, &changed) != 0 && changed) {
            moved++;
        }
    };
    for (CursorListNode* n = document->sections.head; n != nullptr; n = n->next) {
        adopt(n);
        // A node with a null value is still retagged, but there are no section contents to walk.
        auto* section = reinterpret_cast<ConfigSection*>(n->value);
        if (section == nullptr) {
            continue;
        }
        adopt(section);
        for (CursorListNode* v = section->values.head; v != nullptr; v = v->next) {
            adopt(v);
            adopt(reinterpret_cast<const void*>(v->value));
        }
    }
    adopt(document->strings.start);
    return moved;
}

// ---- labels --------------------------------------------------------------------------------

HostLabel::HostLabel(Journal* journal, const LabelDescription& given, std::string value)
    : description(given), text(std::move(value)), journal_(journal) {
    // Repoints the copied description at the label's own text, so the label does not depend on the
    // caller's string after creation.
    description.text = text.c_str();
}

void HostLabel::SetVisible(int32_t flag) {
    // Journaled before the liveness check, so a call on a label the ledger no longer knows still
    // shows in the journal. The flag changes only while the label lives, and any nonzero value is
    // stored as 1.
    journal_->Call(Format("DSP label %s SetVisible(%d)", Quote(text.c_str()).c_str(), flag));
    if (journal_->Ledger().LabelIsAlive("DSP label SetVisible", this) != 0) {
        visible = flag != 0 ? 1 : 0;
    }
}

void HostDisplay::GetScreenSize(int32_t* w, int32_t* h) {
    // If either address is missing, the breach is reported and neither value is written.
    if (w == nullptr || h == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments,
                                  {"DSP GetScreenSize", "the addresses of width and height"});
        return;
    }
    *w = width;
    *h = height;
    journal_->Call(Format("DSP GetScreenSize -> %d x %d", width, height));
}

Label* HostDisplay::CreateTextLabel(const LabelDescription* d) {
    if (d == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments, {"DSP CreateTextLabel", "a description"});
        return nullptr;
    }
    // The text is read up to 1024 bytes and owned by the label. The font face copy is forced to
    // end in a terminator so it can be read as a string within its array.
    auto label = std::make_unique<HostLabel>(journal_, *d, Bounded(d->text, 1024));
    label->description.fontFace[sizeof label->description.fontFace - 1] = '\0';
    journal_->Call(Format("DSP CreateTextLabel(%s at %d,%d, %s %d, style %d, align %d)",
                          Quote(d->text, 1024).c_str(), d->x, d->y,
                          Quote(d->fontFace, sizeof d->fontFace).c_str(), d->fontSize, d->style,
                          d->alignment));
    journal_->Ledger().LabelMade(label.get(), label->text.c_str());
    // The vector holds unique pointers, so the address returned below stays the same as the vector
    // grows.
    labels.push_back(std::move(label));
    return labels.back().get();
}

void HostDisplay::DestroyTextLabel(Label** holder) {
    if (holder == nullptr || *holder == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments, {"DSP DestroyTextLabel", "a label"});
        return;
    }
    // When the ledger refuses the label, the call is journaled and the holder keeps its value.
    if (journal_->Ledger().LabelDestroyed("DSP DestroyTextLabel", *holder) == 0) {
        journal_->Call("DSP DestroyTextLabel(unknown label)");
        return;
    }
    // Moved to destroyed_ rather than freed. Once the ledger has accepted, the holder is cleared
    // even if no live label matched.
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        if (static_cast<Label*>(it->get()) == *holder) {
            journal_->Call("DSP DestroyTextLabel(" + Quote((*it)->text.c_str()) + ")");
            // Kept until the screen ends, so that a late call on it is a breach, not a crash.
            destroyed_.push_back(std::move(*it));
            labels.erase(it);
            break;
        }
    }
    *holder = nullptr;
}

void HostDisplay::Forget() {
    // Frees every label object, so it belongs after the screen has ended, when no plug-in call can
    // reach a label.
    labels.clear();
    destroyed_.clear();
}

// ---- lent documents ------------------------------------------------------------------------

void DocumentLender::Lend(const char* call, ConfigDocument** holder) {
    // The ledger decides whether the loan goes ahead; on refusal *holder is not written. A null
    // document is lent as none and journaled that way.
    if (journal_->Ledger().Lent(kind_, call, holder, document_) == 0) {
        return;
    }
    *holder = document_;
    journal_->Call(Format("%s -> %s", call,
                          document_ != nullptr ? document_->fileName : "none (no document)"));
}

int DocumentLender::TakeBack(const char* call, ConfigDocument** holder) {
    // The holder is read only when present, so the ledger sees a null pointer both for a missing
    // holder and for an empty one.
    const ConfigDocument* pointed = holder != nullptr ? *holder : nullptr;
    if (journal_->Ledger().GivenBack(kind_, call, holder, pointed) == 0) {
        return 0;
    }
    *holder = nullptr;
    // Blocks the plug-in added while holding the document become the host's. With 3 moved, the
    // journal line ends "(3 block(s) the plug-in added now belong to the shell)".
    const size_t moved = AdoptDocument(memory_, document_);
    journal_->Call(moved > 0 ? Format("%s (%zu block(s) the plug-in added now belong to the "
                                      "shell)",
                                      call, moved)
                             : std::string(call));
    return 1;
}

void DocumentLender::Settle() {
    // Adopts only while the ledger still counts a loan of this kind as outstanding. The plug-in's
    // holder is not touched and nothing is journaled.
    if (journal_->Ledger().Outstanding(kind_) > 0) {
        AdoptDocument(memory_, document_);
    }
}

// ---- menu manager --------------------------------------------------------------------------

int32_t HostMenuManager::HasMissionControl() {
    journal_->Call(Format("MMG HasMissionControl -> %d", missionControlSelected));
    // Stays 0 until SelectMissionControl has run.
    return missionControlSelected;
}

void HostMenuManager::SelectMissionControl(const char* name) {
    missionControl = Bounded(name);
    missionControlSelected = 1;
    journal_->Call("MMG SelectMissionControl(" + Quote(name) + ")");
}

void HostMenuManager::EntryActionFirst() {
    // Counts the action but leaves it due. Only EntryActionSecond clears entryActionDue, so
    // IsEntryActionDue keeps answering 1 until that call.
    entryActions++;
    journal_->Call("MMG EntryActionFirst");
}

void HostMenuManager::EntryActionSecond() {
    entryActions++;
    entryActionDue = 0;
    journal_->Call("MMG EntryActionSecond");
}

int32_t HostMenuManager::IsEntryActionDue() {
    journal_->Call(Format("MMG IsEntryActionDue -> %d", entryActionDue));
    return entryActionDue;
}

void HostMenuManager::ChoiceFiveAction() {
    choiceFiveActions++;
    journal_->Call("MMG ChoiceFiveAction");
}

void HostMenuManager::CopyOut(const char* call, const std::string& value, char* buffer,
                              int32_t size) {
    // A missing buffer or a size of 0 or less reports the breach and copies nothing.
    if (buffer == nullptr || size <= 0) {
        journal_->Ledger().Report(Rule::CallArguments, {std::string("MMG ") + call, "a buffer"});
        return;
    }
    CopyText(buffer, value.c_str(), static_cast<size_t>(size));
    // The copy is cut to the buffer with room for the terminator. A 260-byte directory in a
    // 260-byte buffer is reported; a 259-byte one fits.
    if (value.size() >= static_cast<size_t>(size)) {
        journal_->Error(Format("MMG %s: the directory %s does not fit %d bytes; move the game "
                               "folder to a shorter path",
                               call, value.c_str(), size));
    }
    journal_->Call(Format("MMG %s -> %s", call, Quote(buffer).c_str()));
}

void HostMenuManager::GetMissionDirectory(char* buffer, int32_t size) {
    CopyOut("GetMissionDirectory", missionDirectory, buffer, size);
}

void HostMenuManager::GetPilotDirectory(char* buffer, int32_t size) {
    CopyOut("GetPilotDirectory", pilotDirectory, buffer, size);
}

void HostMenuManager::LockPilotRoster(ConfigDocument** holder) {
    roster.Lend("MMG LockPilotRoster", holder);
}

void HostMenuManager::UnlockPilotRoster(ConfigDocument** holder) {
    roster.TakeBack("MMG UnlockPilotRoster", holder);
}

// ---- string tables -------------------------------------------------------------------------

bool ParseStringTable(const std::string& path, const std::string& data, HostText::Table* out) {
    // Earlier entries are cleared first. On failure, entries parsed before the bad line stay in
    // out, and error names the file and the 1-based line.
    out->entries.clear();
    out->byKey.clear();
    std::istringstream in(data);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        // A trailing CR is dropped, so CRLF files parse the same as LF files.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // A UTF-8 byte-order mark is stripped from the first line only.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            line.erase(0, 3);
        }
        size_t first = line.find_first_not_of(" \t");
        // Skips lines of only spaces or tabs and lines whose first non-blank character is ';'. A
        // ';' later in a line is part of the text.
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
        // The key runs from the first non-blank character to '=', with trailing blanks removed;
        // the text keeps everything after '=' as is. "  Title  = Hi " gives key "Title" and text "
        // Hi ".
        std::string key = line.substr(first, eq - first);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) {
            key.pop_back();
        }
        if (key.empty()) {
            out->error =
                Format("%s:%d: the key before \"=\" is empty; name the text", path.c_str(), number);
            return false;
        }
        // getline splits only on newlines, so an embedded NUL byte reaches this point and is
        // refused here.
        for (char c : line) {
            if (c == '\0') {
                out->error =
                    Format("%s:%d: the line holds a NUL byte; remove it", path.c_str(), number);
                return false;
            }
        }
        // Keys are compared in folded case, so "Title" and "TITLE" collide. byKey stores the index
        // into entries, which keeps file order for GetTextByIndex.
        const std::string folded = FoldedCase(key);
        if (out->byKey.count(folded) != 0) {
            out->error = Format("%s:%d: key %s appears twice (keys ignore letter case); remove or "
                                "rename one",
                                path.c_str(), number, key.c_str());
            return false;
        }
        out->byKey[folded] = out->entries.size();
        out->entries.emplace_back(key, line.substr(eq + 1));
    }
    out->ok = true;
    return true;
}

const HostText::Table& HostText::Get(const std::string& file) {
    // Tables are cached by folded file name, so names differing only in letter case share one
    // read.
    const std::string folded = FoldedCase(file);
    auto it = tables_.find(folded);
    if (it != tables_.end()) {
        return it->second;
    }
    // The map entry is made before loading, so a missing or bad table is cached too. Later calls
    // return it without reading the disk or warning again. References into the std::map stay valid
    // as more tables are added.
    Table& table = tables_[folded];
    const std::filesystem::path path = FindIgnoringCase(directory_, SplitPluginPath(file));
    const std::string shown = "text/" + file;
    // Starts as not-found, so an empty path from FindIgnoringCase gets the not-found message.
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
        // The whole file is read in 16 KiB chunks before parsing.
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
            data.append(chunk, got);
        }
        std::fclose(in);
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
    // The ledger records the load even when the table did not load.
    journal_->Ledger().TableLoaded(file);
    journal_->Call("TXT LoadStringTable(" + Quote(file) + ")" +
                   (table.ok ? Format(" -> %zu entries", table.entries.size())
                             : std::string(" -> not loaded")));
}

void HostText::UnloadStringTable(const char* file) {
    // Only the journal and the ledger's books change; the cached table stays for later lookups.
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
    // A missing key, or a table that did not load, gives an empty string.
    const char* text = it != t.byKey.end() ? t.entries[it->second].second.c_str() : "";
    CopyText(buffer, text, static_cast<size_t>(size));
    journal_->Call(Format("TXT LookupText(%s, %s) -> %s", Quote(table).c_str(), Quote(key).c_str(),
                          it != t.byKey.end() ? Quote(buffer).c_str() : "\"\" (no such key)"));
}

const char* HostText::GetTextByIndex(const char* table, int32_t index) {
    const Table& t = Get(Bounded(table));
    // Negative or too large indexes give "": with 3 entries, 0 to 2 are found and 3 is not. A
    // found text points into the cached entry, not into a copy.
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
    // The first name comes first, with a space only when both are present: ("Lee", "Ann") gives
    // "Ann Lee" and ("Lee", "") gives "Lee".
    std::string name = first;
    if (!first.empty() && !last.empty()) {
        name += " ";
    }
    name += last;
    CopyText(buffer, name.c_str(), static_cast<size_t>(size));
    journal_->Call(Format("TXT FormatPilotName(%s, %s) -> %s", Quote(lastName).c_str(),
                          Quote(firstName).c_str(), Quote(buffer).c_str()));
}

// ---- options -------------------------------------------------------------------------------

void HostOptions::GetOptions(ConfigDocument** holder) {
    options.Lend("OPT GetOptions", holder);
}

void HostOptions::ReleaseOptions(ConfigDocument** holder) {
    options.TakeBack("OPT ReleaseOptions", holder);
}

void HostOptions::CommitOptions(ConfigDocument** holder) {
    // The document is taken before TakeBack. Only an accepted give-back counts in commits, even
    // when the file is then not written.
    ConfigDocument* document = options.Document();
    if (options.TakeBack("OPT CommitOptions", holder) == 0 || document == nullptr) {
        return;
    }
    commits++;
    // A document that was not read completely is never saved, so the file on disk keeps the parts
    // that were not read.
    if (!complete) {
        journal_->Error("the options document was not read completely, so it is not written "
                        "back over its file");
        return;
    }
    if (document->Save(nullptr) == 0) {
        journal_->Error(Format("the options could not be written to %s; the file on disk is "
                               "unchanged",
                               document->fileName));
        return;
    }
    journal_->Note(Format("options written to %s", document->fileName));
}

// ---- game data -----------------------------------------------------------------------------

JournaledObjects::JournaledObjects(Journal* journal, ObjectCatalog* inner)
    : journal_(journal), inner_(inner), list_(journal, &inner->Aircraft()) {}

int32_t JournaledObjects::FindClass(const char* name) {
    const int32_t id = inner_->FindClass(name);
    journal_->Call(Format("OBJ FindClass(%s) -> %d", Quote(name).c_str(), id));
    return id;
}

void JournaledObjects::GetClassList(int32_t classId, ObjectList** holder) {
    if (holder == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments, {"OBJ GetClassList", "a holder"});
        return;
    }
    ObjectList* list = nullptr;
    inner_->GetClassList(classId, &list);
    *holder = list != nullptr ? &list_ : nullptr;
    journal_->Call(Format("OBJ GetClassList(%d) -> %s", classId,
                          list != nullptr ? Format("%d aircraft", list->Count()).c_str() : "none"));
}

int32_t JournaledObjects::List::Count() {
    const int32_t n = inner_->Count();
    journal_->Call(Format("OBJ list Count -> %d", n));
    return n;
}

const char* JournaledObjects::List::GetDisplayName(int32_t index) {
    // The ledger checks the index against the current count; the call then goes on to the inner
    // list and its result is journaled.
    journal_->Ledger().InRange("OBJ list GetDisplayName", index, inner_->Count());
    const char* text = inner_->GetDisplayName(index);
    journal_->Call(Format("OBJ list GetDisplayName(%d) -> %s", index, Quote(text).c_str()));
    return text;
}

const char* JournaledObjects::List::GetName(int32_t index) {
    journal_->Ledger().InRange("OBJ list GetName", index, inner_->Count());
    const char* text = inner_->GetName(index);
    journal_->Call(Format("OBJ list GetName(%d) -> %s", index, Quote(text).c_str()));
    return text;
}

int32_t JournaledObjects::List::FindByName(const char* name) {
    const int32_t index = inner_->FindByName(name);
    journal_->Call(Format("OBJ list FindByName(%s) -> %d", Quote(name).c_str(), index));
    return index;
}

int32_t JournaledObjects::List::GetRecord(int32_t index, const uint8_t** holder) {
    journal_->Ledger().InRange("OBJ list GetRecord", index, inner_->Count());
    const int32_t result = inner_->GetRecord(index, holder);
    journal_->Call(Format("OBJ list GetRecord(%d) -> %d", index, result));
    return result;
}

int32_t JournaledObjects::List::IsAvailable(int32_t index) {
    journal_->Ledger().InRange("OBJ list IsAvailable", index, inner_->Count());
    const int32_t result = inner_->IsAvailable(index);
    journal_->Call(Format("OBJ list IsAvailable(%d) -> %d", index, result));
    return result;
}

int32_t JournaledObjects::List::SupportsMissionType(int32_t index, int32_t type, int32_t flags) {
    journal_->Ledger().InRange("OBJ list SupportsMissionType", index, inner_->Count());
    const int32_t result = inner_->SupportsMissionType(index, type, flags);
    journal_->Call(
        Format("OBJ list SupportsMissionType(%d, %d, %d) -> %d", index, type, flags, result));
    return result;
}

int32_t JournaledObjects::List::LookupMissionObject(int32_t value) {
    const int32_t result = inner_->LookupMissionObject(value);
    journal_->Call(Format("OBJ list LookupMissionObject(%d) -> %d", value, result));
    return result;
}

int32_t JournaledTerrains::Count() {
    const int32_t n = inner_->Count();
    journal_->Call(Format("TER Count -> %d", n));
    return n;
}

const char* JournaledTerrains::GetDisplayName(int32_t index) {
    // As with object lists, each index-taking call has the ledger check the index against the
    // current count before forwarding.
    journal_->Ledger().InRange("TER GetDisplayName", index, inner_->Count());
    const char* text = inner_->GetDisplayName(index);
    journal_->Call(Format("TER GetDisplayName(%d) -> %s", index, Quote(text).c_str()));
    return text;
}

const char* JournaledTerrains::GetName(int32_t index) {
    journal_->Ledger().InRange("TER GetName", index, inner_->Count());
    const char* text = inner_->GetName(index);
    journal_->Call(Format("TER GetName(%d) -> %s", index, Quote(text).c_str()));
    return text;
}

int32_t JournaledTerrains::FindByName(const char* name) {
    const int32_t index = inner_->FindByName(name);
    journal_->Call(Format("TER FindByName(%s) -> %d", Quote(name).c_str(), index));
    return index;
}

int32_t JournaledTerrains::IsHidden(int32_t index) {
    journal_->Ledger().InRange("TER IsHidden", index, inner_->Count());
    const int32_t result = inner_->IsHidden(index);
    journal_->Call(Format("TER IsHidden(%d) -> %d", index, result));
    return result;
}

int32_t JournaledMissions::LoadSavedMission(const char* name) {
    const int32_t result = inner_->LoadSavedMission(name);
    // Only a nonzero result counts as loaded. On failure, the journal line carries the store's
    // last error.
    if (result != 0) {
        loaded++;
    }
    journal_->Call(Format("MSN LoadSavedMission(%s) -> %d%s", Quote(name).c_str(), result,
                          result != 0 ? "" : (" (" + inner_->LastError() + ")").c_str()));
    return result;
}

void JournaledMissions::ReadMissionHeader(const char* name, MissionHeader* header) {
    if (header == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments, {"MSN ReadMissionHeader", "a header"});
        return;
    }
    if (memory != nullptr) {
        // Points the store at the memory tag of the module that allocated last, so a details block
        // in the header is allocated under that tag.
        inner_->SetClientMemory(memory, memory->LastClientTag().c_str());
    }
    inner_->ReadMissionHeader(name, header);
    // A nonempty last error is warned about, but the header is still journaled as it was filled.
    if (!inner_->LastError().empty()) {
        journal_->Warn(inner_->LastError() + " (this saved mission is left out of the list)");
    }
    journal_->Call(Format("MSN ReadMissionHeader(%s) -> type %d, %s, %s, year %d%s",
                          Quote(name).c_str(), header->missionType,
                          Quote(header->aircraftName).c_str(), Quote(header->mapName).c_str(),
                          header->date.year, header->details != nullptr ? ", details block" : ""));
}

int32_t JournaledMissions::CreateMission(const MissionSettings* settings) {
    // A null settings pointer is passed on to the store. The journal shows the new mission's
    // description on success and the store's error otherwise.
    const int32_t result = inner_->CreateMission(settings);
    if (result != 0) {
        created++;
    }
    journal_->Call(Format(
        "MSN CreateMission(%s) -> %d: %s", settings != nullptr ? "settings" : "none", result,
        result != 0 ? inner_->DescribeCurrentMission().c_str() : inner_->LastError().c_str()));
    return result;
}

void JournaledMissions::GetCurrentMission(const uint8_t** holder) {
    if (holder == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments, {"MSN GetCurrentMission", "a holder"});
        return;
    }
    // The store writes *holder. The journal describes the current mission only when a non-null
    // pointer was written.
    inner_->GetCurrentMission(holder);
    journal_->Call(std::string("MSN GetCurrentMission -> ") +
                   (*holder != nullptr ? inner_->DescribeCurrentMission() : "none"));
}

// ---- registry ------------------------------------------------------------------------------

void* HostShell::Lookup(const std::string& id) const {
    auto it = services_.find(id);
    return it == services_.end() ? nullptr : it->second;
}

int32_t HostShell::AcquireService(const char* id, void* holder) {
    // The id is read up to 16 bytes and looked up only when there is a holder. The ledger sees
    // every request, and on refusal the holder is not written.
    void* service = holder != nullptr ? Lookup(Bounded(id, 16)) : nullptr;
    if (journal_->Ledger().Acquired(id, holder, service) == 0) {
        return 0;
    }
    WriteHolder(holder, service);
    // An unknown id still has none written into the holder before 0 is returned.
    if (service == nullptr) {
        journal_->Record("AcquireService(" + Quote(id, 16) + ") -> none (no such service)");
        return 0;
    }
    journal_->Record("AcquireService(" + Bounded(id, 16) + ")");
    return 1;
}

int32_t HostShell::ReleaseService(const char* id, void* holder) {
    const std::string name = Bounded(id, 16);
    void* pointed = holder != nullptr ? ReadHolder<void>(holder) : nullptr;
    if (journal_->Ledger().Released(id, holder, pointed, Lookup(name) != nullptr) == 0) {
        // On refusal, an empty holder for an unknown id is journaled as the release of a service
        // never supplied; the holder is left as it was.
        if (holder != nullptr && pointed == nullptr && Lookup(name) == nullptr) {
            journal_->Record("ReleaseService(" + Quote(id, 16) + ") of a service never supplied");
        }
        return 0;
    }
    // An accepted release sets the caller's pointer to none.
    WriteHolder(holder, nullptr);
    journal_->Record("ReleaseService(" + name + ")");
    return 1;
}

int32_t InternalShell::AcquireService(const char* id, void* holder) {
    // Uses neither ledger nor journal. A null holder gives 0; otherwise the looked-up pointer, or
    // none, is written, and 1 means found.
    if (holder == nullptr) {
        return 0;
    }
    void* service = registry_->Lookup(Bounded(id, 16));
    WriteHolder(holder, service);
    return service != nullptr ? 1 : 0;
}

int32_t InternalShell::ReleaseService(const char*, void* holder) {
    // Clears a present holder and returns 1 whatever the id.
    if (holder != nullptr) {
        WriteHolder(holder, nullptr);
    }
    return 1;
}

} // namespace host
