/*
 * Implements a fake host shell for tests. Each fake service writes every call it receives into a
 * shared journal as text such as "MNU.PostResult(3,7)", reports contract-relevant events to a
 * ledger, and answers from public fields that a test fills in beforehand. FakeShell owns all the
 * services, hands them out by a three-letter id through AcquireService, and turns each ledger
 * finding into a journal line marked "!!" plus an entry in a misuse list. Services reach the shell
 * through the reference they are built with, and most of them go through Record, which tells the
 * ledger before it writes the journal. When a test ends, ContractProblems gathers the recorded
 * misuse, the findings the ledger still holds as pending, and the memory blocks still live under
 * each tag.
 */
#include "tests/support/fake_shell.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/text.h"

namespace fake {

namespace {

std::string Num(int64_t value) {
    return std::to_string(value);
}

// Builds one journal entry as who.op(arg,arg,...): who "MNU", op "PostResult" and args {"3","7"}
// give "MNU.PostResult(3,7)", and an empty argument list gives "MNU.Clear()".
std::string Call(const std::string& who, const char* op, const std::vector<std::string>& args) {
    std::string entry = who + "." + op + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i != 0) {
            entry += ",";
        }
        entry += args[i];
    }
    return entry + ")";
}

// What a shell does with a caller's buffer: bounded, always terminated when size > 0.
void CopyOut(const std::string& text, char* buffer, int32_t size) {
    // A null buffer or a size of zero or less writes nothing at all, not even a terminator.
    if (buffer == nullptr || size <= 0) {
        return;
    }
    // Keeps one byte for the terminator: with text "abcdef" and size 4, n = min(6, 3) = 3 and the
    // buffer ends up holding "abc" followed by '\0'.
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Writes the bytes of a typed pointer into an untyped slot, so a caller that passed a void*
// receives a T* exactly as the service handed it out; a null slot is skipped.
template <typename T> void StorePointer(void* holder, T* value) {
    if (holder != nullptr) {
        std::memcpy(holder, &value, sizeof value);
    }
}

// Compares the two strings after FoldedCase; a null b never matches anything, not even an empty
// name.
bool SameNoCase(const std::string& a, const char* b) {
    return b != nullptr && FoldedCase(a) == FoldedCase(b);
}

// Gives the form in which file paths are compared: case-folded, each '/' turned into '\', and
// every leading ".\" removed, so "./a/b" loses its "./" prefix and its slash becomes a backslash.
std::string NormalPath(const std::string& path) {
    std::string out = FoldedCase(path);
    std::replace(out.begin(), out.end(), '/', '\\');
    while (out.rfind(".\\", 0) == 0) {
        out.erase(0, 2);
    }
    return out;
}

} // namespace

// A null text becomes the word "null", both inside journal entries and when it is used as a map
// key.
std::string Text(const char* text) {
    return text == nullptr ? "null" : std::string(text);
}

// ---- Journal ------------------------------------------------------------------------------

int Journal::IndexOf(const std::string& entry, int from) const {
    // A negative start is clamped to 0, so IndexOf(e, -5) searches from the first entry; -1 means
    // no entry at or after from equals the text.
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < entries.size(); ++i) {
        if (entries[i] == entry) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int Journal::Count(const std::string& entry) const {
    return static_cast<int>(std::count(entries.begin(), entries.end(), entry));
}

std::vector<std::string> Journal::WithPrefix(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : entries) {
        if (e.rfind(prefix, 0) == 0) {
            out.push_back(e);
        }
    }
    return out;
}

// True when the expected entries occur in this order, with other entries allowed in between. Each
// search starts just after the previous match, so a repeated entry must occur that many times:
// with entries A,B,A the list {A,A} passes and {B,B} fails. An empty list always passes.
bool Journal::InOrder(const std::vector<std::string>& expected) const {
    int at = 0;
    for (const std::string& e : expected) {
        const int found = IndexOf(e, at);
        if (found < 0) {
            return false;
        }
        at = found + 1;
    }
    return true;
}

// One numbered line per entry, counted from 0, so a failure message can point at an entry by its
// position.
std::string Journal::Dump() const {
    std::ostringstream out;
    for (size_t i = 0; i < entries.size(); ++i) {
        out << i << ": " << entries[i] << "\n";
    }
    return out.str();
}

// ---- MEM ----------------------------------------------------------------------------------

FakeMemory::~FakeMemory() {
    // Releases every block the plug-in never freed, so a test that finds a leak does not also leak
    // from the test process. The const_cast is there because the map keeps the pointer as
    // pointer-to-const.
    for (auto& [block, info] : blocks_) {
        std::free(const_cast<void*>(block));
    }
}

// The counter goes up on every call, including refused and injected-failure calls, so failAt
// counts calls and not successful allocations.
void* FakeMemory::Allocate(uint32_t size, int32_t zero1, int32_t zero2, const char* tag) {
    ++allocations;
    if (journalCalls) {
        shell_.Record(Call("MEM", "Allocate", {Num(size), Num(zero1), Num(zero2), Text(tag)}));
    }
    // The ledger sees every request, including those about to fail, and is given both extra
    // arguments and the tag.
    shell_.ledger.ReservedZero(size, zero1, zero2, tag);
    // Failure injection stays off while failAt is 0 or less. With failAt 3, the third call returns
    // null and calls 1, 2 and 4 succeed; with failFromThenOn set, call 3 and every later call
    // return null.
    if (failAt > 0 && (allocations == failAt || (failFromThenOn && allocations > failAt))) {
        ++failures;
        return nullptr;
    }
    // A request for zero bytes still gets one real byte, so the answer is a distinct non-null
    // pointer that Free can find again.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        return nullptr;
    }
    // Fills the block with fillByte rather than zero, so code that reads memory it never wrote
    // sees that byte.
    std::memset(block, fillByte, size == 0 ? 1 : size);
    // The size kept is the one requested, so a zero-byte block adds 0 to LiveBytes while it still
    // counts in LiveBlocks.
    blocks_[block] = Block{Text(tag), size};
    return block;
}

// Whether the call is journaled depends on journalCalls, but the null and unknown-pointer checks
// always run.
void FakeMemory::Free(void* block) {
    if (journalCalls) {
        shell_.Record("MEM.Free()");
    }
    if (block == nullptr) {
        shell_.ledger.Report(host::Rule::CallArguments, {"MEM Free", "a block"});
        return;
    }
    // A pointer this shell never handed out, or one already freed, is reported and not passed to
    // std::free, so a double free becomes a finding rather than heap corruption.
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
        shell_.ledger.Report(host::Rule::MemoryFreeKnown);
        return;
    }
    // The books first, then the heap: a freed pointer is not used.
    blocks_.erase(it);
    std::free(block);
}

// Only records the call; blocks allocated under the tag stay tracked and still count in LiveBlocks
// and in ContractProblems. Unlike Allocate and Free, this call is journaled whatever journalCalls
// says.
void FakeMemory::ReleaseTag(const char* tag) {
    shell_.Record(Call("MEM", "ReleaseTag", {Text(tag)}));
    releasedTags.push_back(Text(tag));
}

int FakeMemory::LiveBlocks(const std::string& tag) const {
    int n = 0;
    for (const auto& [block, info] : blocks_) {
        n += info.tag == tag ? 1 : 0;
    }
    return n;
}

// The set removes duplicates and sorts the names, so each tag with live blocks appears once, in
// sorted order.
std::vector<std::string> FakeMemory::Tags() const {
    std::set<std::string> tags;
    for (const auto& [block, info] : blocks_) {
        tags.insert(info.tag);
    }
    return std::vector<std::string>(tags.begin(), tags.end());
}

int FakeMemory::LiveBlocks() const {
    return static_cast<int>(blocks_.size());
}

size_t FakeMemory::LiveBytes(const std::string& tag) const {
    size_t n = 0;
    for (const auto& [block, info] : blocks_) {
        n += info.tag == tag ? info.size : 0;
    }
    return n;
}

// ---- APP ----------------------------------------------------------------------------------

int32_t FakeApp::GetAppValueB() {
    // Each APP getter only journals the call and returns the value the test stored in the matching
    // field.
    shell_.Record("APP.GetAppValueB()");
    return valueB;
}
int32_t FakeApp::GetAppValueA() {
    shell_.Record("APP.GetAppValueA()");
    return valueA;
}
const int32_t* FakeApp::GetAppRecord() {
    shell_.Record("APP.GetAppRecord()");
    return record;
}

// ---- FMG ----------------------------------------------------------------------------------

const std::string* FakeFiles::Lookup(const char* path) const {
    // Linear search comparing normalised paths; the first entry of files whose normal form matches
    // wins. The pointer refers to the string held in files and stays valid only while that entry
    // is unchanged.
    if (path == nullptr) {
        return nullptr;
    }
    const std::string wanted = NormalPath(path);
    for (const auto& [name, bytes] : files) {
        if (NormalPath(name) == wanted) {
            return &bytes;
        }
    }
    return nullptr;
}

// The open_ entry is dropped only when the ledger accepts the close; a refused close leaves the
// handle's read position as it was.
void FakeFiles::FileClose(int32_t handle) {
    shell_.Record(Call("FMG", "FileClose", {Num(handle)}));
    if (shell_.ledger.Closed("FMG FileClose", handle) != 0) {
        open_.erase(handle);
    }
}

int32_t FakeFiles::FileOpen(const char* path) {
    shell_.Record(Call("FMG", "FileOpen", {Text(path)}));
    const std::string* bytes = Lookup(path);
    // An unknown path, or one listed in unopenable, fails with -1 and never reaches the ledger.
    if (bytes == nullptr) {
        return -1;
    }
    for (const std::string& p : unopenable) {
        if (NormalPath(p) == NormalPath(path)) {
            return -1;
        }
    }
    // Handles come from a counter that only grows, so a closed handle's number is never handed out
    // again.
    const int32_t handle = nextHandle_++;
    open_[handle] = Open{*bytes, 0};
    shell_.ledger.Opened(handle, Text(path));
    return handle;
}

// The ledger is asked first, so a read on a closed or never-opened handle is still reported even
// though the lookup in open_ would also fail.
int32_t FakeFiles::FileRead(int32_t handle, void* buffer, int32_t count) {
    shell_.Record(Call("FMG", "FileRead", {Num(handle), Num(count)}));
    auto it = open_.find(handle);
    if (shell_.ledger.FileIsOpen("FMG FileRead", handle) == 0 || it == open_.end()) {
        return 0;
    }
    // A zero or negative count, or a null buffer, reads nothing and leaves the position where it
    // was.
    if (count <= 0 || buffer == nullptr) {
        return 0;
    }
    Open& f = it->second;
    // Reads stop at the end of the file: with 10 bytes, position 8 and count 5, n = 2, the
    // position becomes 10, and the next read returns 0.
    const size_t n = std::min(static_cast<size_t>(count), f.bytes.size() - f.position);
    std::memcpy(buffer, f.bytes.data() + f.position, n);
    f.position += n;
    return static_cast<int32_t>(n);
}

// Looks only at whether the path exists; flag is only journaled, and paths listed in unopenable
// still count as present.
int32_t FakeFiles::FileExists(const char* path, int32_t flag) {
    shell_.Record(Call("FMG", "FileExists", {Text(path), Num(flag)}));
    return Lookup(path) != nullptr ? 1 : 0;
}

// Push and Pop change no directory; they only journal the call and let the ledger track the
// balance.
void FakeFiles::PushDirectory() {
    shell_.Record("FMG.PushDirectory()");
    shell_.ledger.Pushed();
}

void FakeFiles::PopDirectory() {
    shell_.Record("FMG.PopDirectory()");
    shell_.ledger.Popped();
}

// ---- DSP and Label --------------------------------------------------------------------------

void FakeLabel::SetVisible(int32_t flag) {
    // The entry name carries the label's number, so journal lines tell labels apart, for example
    // "Label3.SetVisible(1)".
    shell_.Record(Call("Label" + Num(number), "SetVisible", {Num(flag)}));
    // visible changes only when the ledger still counts this label as alive.
    if (shell_.ledger.LabelIsAlive("DSP label SetVisible", this) != 0) {
        visible = flag;
    }
}

// Either output pointer may be null; only the non-null ones are written.
void FakeDisplay::GetScreenSize(int32_t* w, int32_t* h) {
    shell_.Record("DSP.GetScreenSize()");
    if (w != nullptr) {
        *w = width;
    }
    if (h != nullptr) {
        *h = height;
    }
}

Label* FakeDisplay::CreateTextLabel(const LabelDescription* description) {
    // Counted before any check, so the ordinals in failCreate number every call, including calls
    // with a null description.
    ++creates_;
    const std::string text = description != nullptr ? Text(description->text) : "null";
    shell_.Record(Call("DSP", "CreateTextLabel", {text}));
    if (description == nullptr) {
        shell_.ledger.Report(host::Rule::CallArguments, {"DSP CreateTextLabel", "a description"});
        return nullptr;
    }
    // The description and its text are kept even when the creation is about to be made to fail, so
    // a test can check what was asked for.
    descriptions.push_back(*description);
    texts.push_back(text);
    // An injected failure returns null without making a label. With failCreate = {2}, the labels
    // made by three calls are numbered 1 and 3.
    if (failCreate.count(creates_) != 0) {
        return nullptr;
    }
    labels.emplace_back(shell_, creates_);
    shell_.ledger.LabelMade(&labels.back(), description->text);
    return &labels.back();
}

void FakeDisplay::DestroyTextLabel(Label** holder) {
    // A null holder and a holder that points to null are both reported as bad arguments and never
    // reach the ledger's label bookkeeping.
    if (holder == nullptr || *holder == nullptr) {
        shell_.Record("DSP.DestroyTextLabel(null)");
        shell_.ledger.Report(host::Rule::CallArguments, {"DSP DestroyTextLabel", "a label"});
        return;
    }
    // Finds the label by its address; there is no early exit, so the scan always visits every
    // label.
    FakeLabel* found = nullptr;
    for (FakeLabel& label : labels) {
        if (&label == *holder) {
            found = &label;
        }
    }
    shell_.Record(found != nullptr ? Call("DSP", "DestroyTextLabel", {"Label" + Num(found->number)})
                                   : std::string("DSP.DestroyTextLabel(unknown)"));
    // A destroy the ledger refuses leaves the label and the caller's holder untouched.
    if (shell_.ledger.LabelDestroyed("DSP DestroyTextLabel", *holder) == 0) {
        return;
    }
    // Labels are never removed from the list, only marked destroyed, so LiveLabels counts the
    // labels that are not marked and Dump still names them.
    found->destroyed = true;
    *holder = nullptr;
}

int FakeDisplay::LiveLabels() const {
    return static_cast<int>(std::count_if(labels.begin(), labels.end(),
                                          [](const FakeLabel& l) { return !l.destroyed; }));
}

// ---- Control --------------------------------------------------------------------------------

int32_t FakeControl::SetVisible(int32_t flag) {
    // The stored flag always changes, and the return value is setVisibleAnswer, which the test
    // chooses.
    shell_.Record(Call(name, "SetVisible", {Num(flag)}));
    visible = flag;
    return setVisibleAnswer;
}
void FakeControl::SetText(const char* value) {
    shell_.Record(Call(name, "SetText", {Text(value)}));
    text = value == nullptr ? "" : value;
}
void FakeControl::SetEnabled(int32_t flag) {
    shell_.Record(Call(name, "SetEnabled", {Num(flag)}));
    enabled = flag;
}
// Clearing the rows also drops the selection back to -1.
void FakeControl::Clear() {
    shell_.Record(Call(name, "Clear", {}));
    rows.clear();
    selected = -1;
}
void FakeControl::AddItem(const char* value) {
    shell_.Record(Call(name, "AddItem", {Text(value)}));
    rows.push_back(Row{value == nullptr ? "" : value, 0});
}
void FakeControl::AddItemWithData(const char* value, int32_t data) {
    shell_.Record(Call(name, "AddItemWithData", {Text(value), Num(data)}));
    rows.push_back(Row{value == nullptr ? "" : value, data});
}
// The search starts at the row after start and matches case-sensitively; flags are only journaled.
// With rows a,b,a: FindItem("a", -1) gives 0, and FindItem("a", 0) gives 2.
int32_t FakeControl::FindItem(const char* value, int32_t start, int32_t flags) {
    shell_.Record(Call(name, "FindItem", {Text(value), Num(start), Num(flags)}));
    if (value == nullptr) {
        return -1;
    }
    for (size_t row = static_cast<size_t>(std::max(start + 1, 0)); row < rows.size(); ++row) {
        if (rows[row].text == value) {
            return static_cast<int32_t>(row);
        }
    }
    return -1;
}
// A row outside the list clears the selection to -1 instead of keeping the previous one.
void FakeControl::SelectItem(int32_t row) {
    shell_.Record(Call(name, "SelectItem", {Num(row)}));
    selected = row >= 0 && static_cast<size_t>(row) < rows.size() ? row : -1;
}
int32_t FakeControl::GetSelectedIndex() {
    shell_.Record(Call(name, "GetSelectedIndex", {}));
    return selected;
}
// With no valid selection the caller's buffer receives an empty string, within the limits CopyOut
// sets.
void FakeControl::GetSelectedText(char* buffer, int32_t size) {
    shell_.Record(Call(name, "GetSelectedText", {Num(size)}));
    const bool valid = selected >= 0 && static_cast<size_t>(selected) < rows.size();
    CopyOut(valid ? rows[static_cast<size_t>(selected)].text : std::string(), buffer, size);
}

// ---- Page -------------------------------------------------------------------------------------

int32_t FakePage::SetVisible(int32_t flag) {
    shell_.Record(Call("Page" + Num(id), "SetVisible", {Num(flag)}));
    visible = flag;
    return setVisibleAnswer;
}

// A missing control is created on demand only when autoControls is set; otherwise the holder
// receives null and the result is 0.
int32_t FakePage::GetControl(int32_t index, int32_t kind, Control** holder) {
    shell_.Record(Call("Page" + Num(id), "GetControl", {Num(index), Num(kind)}));
    FakeControl* control = FindControl(index, kind);
    if (control == nullptr && autoControls) {
        control = &AddControl(index, kind);
    }
    if (holder != nullptr) {
        *holder = control;
    }
    return control != nullptr ? 1 : 0;
}

FakeControl& FakePage::AddControl(int32_t index, int32_t kind) {
    // Controls are keyed by (index, kind) and each is created once. Page 2, kind 5, index 7 gives
    // "Control2.5.7", which is the name its journal entries start with.
    auto& slot = controls_[{index, kind}];
    if (!slot) {
        slot = std::make_unique<FakeControl>(shell_, "Control" + Num(id) + "." + Num(kind) + "." +
                                                         Num(index));
    }
    return *slot;
}

FakeControl* FakePage::FindControl(int32_t index, int32_t kind) {
    auto it = controls_.find({index, kind});
    return it == controls_.end() ? nullptr : it->second.get();
}

// ---- MNU ----------------------------------------------------------------------------------

int32_t FakeMenu::GetActiveControlId() {
    shell_.Record("MNU.GetActiveControlId()");
    return activeControlId;
}
int32_t FakeMenu::GetCurrentPage() {
    shell_.Record("MNU.GetCurrentPage()");
    return currentPage;
}
void FakeMenu::SetCurrentPage(int32_t index) {
    shell_.Record(Call("MNU", "SetCurrentPage", {Num(index)}));
    currentPage = index;
}
int32_t FakeMenu::PostResult(int32_t kind, int32_t value) {
    shell_.Record(Call("MNU", "PostResult", {Num(kind), Num(value)}));
    posted.emplace_back(kind, value);
    return postResultAnswer;
}
int32_t FakeMenu::SetMissionObject(int32_t value) {
    shell_.Record(Call("MNU", "SetMissionObject", {Num(value)}));
    return setMissionObjectAnswer;
}
void FakeMenu::NotifyEnter() {
    shell_.Record("MNU.NotifyEnter()");
}

// A child exists only if its (id, kind) pair is in children. Sub-menus come back as Page pointers
// and everything else as Control pointers, written into the untyped holder as that type; the
// object is created the first time it is asked for.
int32_t FakeMenu::GetChild(int32_t id, int32_t kind, void* holder) {
    shell_.Record(Call("MNU", "GetChild", {Num(id), Num(kind)}));
    const bool present = children.count({id, kind}) != 0;
    if (kind == kKindSubMenu) {
        Page* page = present ? &AddPage(id) : nullptr;
        StorePointer(holder, page);
    } else {
        Control* control = present ? &AddChildControl(id, kind) : nullptr;
        StorePointer(holder, control);
    }
    return present ? 1 : 0;
}

ConfigDocument* FakeMenu::GetMenuDocument(int32_t flags) {
    shell_.Record(Call("MNU", "GetMenuDocument", {Num(flags)}));
    return menuDocument;
}

// Adding a page also lists it in children, so a later GetChild with kKindSubMenu finds it.
FakePage& FakeMenu::AddPage(int32_t id) {
    children.insert({id, kKindSubMenu});
    auto& slot = pages_[id];
    if (!slot) {
        slot = std::make_unique<FakePage>(shell_, id);
    }
    return *slot;
}

FakePage* FakeMenu::FindPage(int32_t id) {
    auto it = pages_.find(id);
    return it == pages_.end() ? nullptr : it->second.get();
}

// Child controls are named "Child<id>.<kind>" and kept apart from the controls of any page.
FakeControl& FakeMenu::AddChildControl(int32_t id, int32_t kind) {
    children.insert({id, kind});
    auto& slot = controls_[{id, kind}];
    if (!slot) {
        slot = std::make_unique<FakeControl>(shell_, "Child" + Num(id) + "." + Num(kind));
    }
    return *slot;
}

// ---- MMG ----------------------------------------------------------------------------------

int32_t FakeMenuManager::HasMissionControl() {
    shell_.Record("MMG.HasMissionControl()");
    return hasMissionControl;
}
void FakeMenuManager::SelectMissionControl(const char* name) {
    shell_.Record(Call("MMG", "SelectMissionControl", {Text(name)}));
}
void FakeMenuManager::EntryActionFirst() {
    shell_.Record("MMG.EntryActionFirst()");
}
// Both directory getters copy the test's string with the same bounds and termination as CopyOut.
void FakeMenuManager::GetMissionDirectory(char* buffer, int32_t size) {
    shell_.Record(Call("MMG", "GetMissionDirectory", {Num(size)}));
    CopyOut(missionDirectory, buffer, size);
}
int32_t FakeMenuManager::IsEntryActionDue() {
    shell_.Record("MMG.IsEntryActionDue()");
    return entryActionDue;
}
void FakeMenuManager::ChoiceFiveAction() {
    shell_.Record("MMG.ChoiceFiveAction()");
}
void FakeMenuManager::EntryActionSecond() {
    shell_.Record("MMG.EntryActionSecond()");
}
void FakeMenuManager::GetPilotDirectory(char* buffer, int32_t size) {
    shell_.Record(Call("MMG", "GetPilotDirectory", {Num(size)}));
    CopyOut(pilotDirectory, buffer, size);
}

// When the ledger refuses the loan the holder is not written and locks does not count the call.
void FakeMenuManager::LockPilotRoster(ConfigDocument** holder) {
    shell_.Record("MMG.LockPilotRoster()");
    if (shell_.ledger.Lent(host::LentDocument::PilotRoster, "MMG LockPilotRoster", holder,
                           roster) == 0) {
        return;
    }
    ++locks;
    *holder = roster;
}

// Passes the pointer the caller is giving back, read from the holder, so the ledger can compare it
// with what it lent.
void FakeMenuManager::UnlockPilotRoster(ConfigDocument** holder) {
    shell_.Record("MMG.UnlockPilotRoster()");
    if (shell_.ledger.GivenBack(host::LentDocument::PilotRoster, "MMG UnlockPilotRoster", holder,
                                holder != nullptr ? *holder : nullptr) == 0) {
        return;
    }
    // With clearHolderOnRelease off, the caller's pointer keeps its value after a successful
    // give-back.
    if (shell_.clearHolderOnRelease) {
        *holder = nullptr;
    }
}

// ---- MSN ----------------------------------------------------------------------------------

int32_t FakeMissions::LoadSavedMission(const char* name) {
    shell_.Record(Call("MSN", "LoadSavedMission", {Text(name)}));
    return loadAnswer;
}

// A null name or header, or a name not in saved, leaves the header exactly as the caller passed it
// in.
void FakeMissions::ReadMissionHeader(const char* name, MissionHeader* header) {
    shell_.Record(Call("MSN", "ReadMissionHeader", {Text(name)}));
    if (name == nullptr || header == nullptr) {
        return;
    }
    auto it = saved.find(name);
    if (it == saved.end()) {
        return;
    }
    *header = it->second.header;
    // The stored header's details pointer is never passed on; it is either null or a fresh copy
    // made below.
    header->details = nullptr;
    if (!it->second.details.empty()) {
        const std::string& d = it->second.details;
        // The details copy comes from the fake memory service under detailsTag, with one extra
        // byte for the terminator, so the caller must free it through MEM or ContractProblems
        // reports it. If that allocation fails, details stays null.
        void* block =
            shell_.memory.Allocate(static_cast<uint32_t>(d.size() + 1), 0, 0, detailsTag.c_str());
        if (block != nullptr) {
            std::memcpy(block, d.c_str(), d.size() + 1);
            header->details = static_cast<char*>(block);
        }
    }
}

int32_t FakeMissions::CreateMission(const MissionSettings* settings) {
    shell_.Record(Call("MSN", "CreateMission", {settings == nullptr ? "null" : "settings"}));
    // A null settings pointer is stored as value-initialised settings, and createdWithSettings
    // tells such entries apart from real ones.
    MissionSettings copy{};
    if (settings != nullptr) {
        copy = *settings;
    }
    created.push_back(copy);
    createdWithSettings.push_back(settings != nullptr);
    return createAnswer;
}

// An empty record is handed out as a null pointer rather than a pointer to no bytes.
void FakeMissions::GetCurrentMission(const uint8_t** holder) {
    shell_.Record("MSN.GetCurrentMission()");
    if (holder != nullptr) {
        *holder = currentMission.empty() ? nullptr : currentMission.data();
    }
}

// A setup helper that is not journaled: it grows the record with zero bytes to the minimum size
// when needed, keeps a longer record as it is, and writes value at the object offset in native
// byte order.
void FakeMissions::SetCurrentMissionObject(int32_t value) {
    if (currentMission.size() < static_cast<size_t>(kCurrentMissionRecordMinSize)) {
        currentMission.resize(static_cast<size_t>(kCurrentMissionRecordMinSize), 0);
    }
    std::memcpy(currentMission.data() + kCurrentMissionObjectOffset, &value, sizeof value);
}

// ---- TXT ----------------------------------------------------------------------------------

void FakeText::LoadStringTable(const char* file) {
    // The count per file goes up on every load, so loading the same table twice gives a count of
    // 2.
    shell_.Record(Call("TXT", "LoadStringTable", {Text(file)}));
    shell_.ledger.TableLoaded(file);
    ++loaded[Text(file)];
}

void FakeText::UnloadStringTable(const char* file) {
    shell_.Record(Call("TXT", "UnloadStringTable", {Text(file)}));
    // The count goes down only when the ledger accepts the unload, so a refused unload leaves it
    // unchanged.
    if (shell_.ledger.TableUnloaded(file) != 0) {
        --loaded[Text(file)];
    }
}

void FakeText::LookupText(const char* table, const char* key, char* buffer, int32_t size) {
    shell_.Record(Call("TXT", "LookupText", {Text(table), Text(key), Num(size)}));
    // A table or key that is not present yields missingText.
    std::string answer = missingText;
    auto t = keyed.find(Text(table));
    if (t != keyed.end()) {
        auto k = t->second.find(Text(key));
        if (k != t->second.end()) {
            answer = k->second;
        }
    }
    CopyOut(answer, buffer, size);
}

// The pointer refers to the string stored in indexed and stays valid only while that table's
// vector is left unchanged.
const char* FakeText::GetTextByIndex(const char* table, int32_t index) {
    shell_.Record(Call("TXT", "GetTextByIndex", {Text(table), Num(index)}));
    auto t = indexed.find(Text(table));
    if (t == indexed.end() || index < 0 || static_cast<size_t>(index) >= t->second.size()) {
        return nullptr;
    }
    return t->second[static_cast<size_t>(index)].c_str();
}

void FakeText::FormatPilotName(const char* lastName, const char* firstName, char* buffer,
                               int32_t size) {
    shell_.Record(Call("TXT", "FormatPilotName", {Text(lastName), Text(firstName), Num(size)}));
    const std::string last = lastName == nullptr ? "" : lastName;
    const std::string first = firstName == nullptr ? "" : firstName;
    std::string name;
    // A test-set pilotName function decides the whole result; otherwise the default is "first
    // last", with the space only when both parts are non-empty: ("Last","First") gives "First
    // Last", and ("Last","") gives "Last".
    if (pilotName) {
        name = pilotName(last, first);
    } else {
        name = first;
        if (!first.empty() && !last.empty()) {
            name += " ";
        }
        name += last;
    }
    CopyOut(name, buffer, size);
}

// ---- OPT ----------------------------------------------------------------------------------

void FakeOptions::GetOptions(ConfigDocument** holder) {
    shell_.Record("OPT.GetOptions()");
    // When the ledger refuses the loan the holder is not written and lent does not count the call.
    if (shell_.ledger.Lent(host::LentDocument::Options, "OPT GetOptions", holder, options) == 0) {
        return;
    }
    ++lent;
    *holder = options;
}

// Shared by ReleaseOptions and CommitOptions: op names both the journal entry, such as
// "OPT.CommitOptions()", and the ledger label.
void FakeOptions::GiveBack(ConfigDocument** holder, const char* op) {
    shell_.Record(std::string("OPT.") + op + "()");
    if (shell_.ledger.GivenBack(host::LentDocument::Options, (std::string("OPT ") + op).c_str(),
                                holder, holder != nullptr ? *holder : nullptr) == 0) {
        return;
    }
    if (shell_.clearHolderOnRelease) {
        *holder = nullptr;
    }
}

// releases and commits go up before the ledger check, so unlike lent they also count the calls the
// ledger refuses.
void FakeOptions::ReleaseOptions(ConfigDocument** holder) {
    ++releases;
    GiveBack(holder, "ReleaseOptions");
}

void FakeOptions::CommitOptions(ConfigDocument** holder) {
    ++commits;
    GiveBack(holder, "CommitOptions");
}

// ---- OBJ, ObjectList ------------------------------------------------------------------------

namespace {
template <typename E> bool InRange(const std::vector<E>& v, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < v.size();
}
template <typename E> int32_t Size(const std::vector<E>& v) {
    return static_cast<int32_t>(v.size());
}
} // namespace

int32_t FakeObjectList::Count() {
    shell_.Record(name + ".Count()");
    return static_cast<int32_t>(entries.size());
}

// An index out of range is passed to the ledger and gives null. An entry without hasDisplayName
// also gives null even when its index is valid.
const char* FakeObjectList::GetDisplayName(int32_t index) {
    shell_.Record(Call(name, "GetDisplayName", {Num(index)}));
    if (shell_.ledger.InRange("OBJ list GetDisplayName", index, Size(entries)) == 0) {
        return nullptr;
    }
    const Entry& e = entries[static_cast<size_t>(index)];
    return e.hasDisplayName ? e.displayName.c_str() : nullptr;
}

const char* FakeObjectList::GetName(int32_t index) {
    shell_.Record(Call(name, "GetName", {Num(index)}));
    if (shell_.ledger.InRange("OBJ list GetName", index, Size(entries)) == 0) {
        return nullptr;
    }
    return entries[static_cast<size_t>(index)].name.c_str();
}

int32_t FakeObjectList::FindByName(const char* text) {
    shell_.Record(Call(name, "FindByName", {Text(text)}));
    for (size_t i = 0; i < entries.size(); ++i) {
        if (SameNoCase(entries[i].name, text)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// An index out of range and an entry with an empty record both give null and a result of 0; only
// this branch consults the ledger's range check.
int32_t FakeObjectList::GetRecord(int32_t index, const uint8_t** holder) {
    shell_.Record(Call(name, "GetRecord", {Num(index)}));
    const uint8_t* record = nullptr;
    if (InRange(entries, index) && !entries[static_cast<size_t>(index)].record.empty()) {
        record = entries[static_cast<size_t>(index)].record.data();
    } else {
        shell_.ledger.InRange("OBJ list GetRecord", index, Size(entries));
    }
    if (holder != nullptr) {
        *holder = record;
    }
    return record != nullptr ? 1 : 0;
}

int32_t FakeObjectList::IsAvailable(int32_t index) {
    shell_.Record(Call(name, "IsAvailable", {Num(index)}));
    if (shell_.ledger.InRange("OBJ list IsAvailable", index, Size(entries)) == 0) {
        return 0;
    }
    return entries[static_cast<size_t>(index)].available ? 1 : 0;
}

int32_t FakeObjectList::SupportsMissionType(int32_t index, int32_t missionType, int32_t flags) {
    shell_.Record(Call(name, "SupportsMissionType", {Num(index), Num(missionType), Num(flags)}));
    if (shell_.ledger.InRange("OBJ list SupportsMissionType", index, Size(entries)) == 0) {
        return 0;
    }
    return entries[static_cast<size_t>(index)].missionTypes.count(missionType) != 0 ? 1 : 0;
}

// A value not found in missionObjects gives 0.
int32_t FakeObjectList::LookupMissionObject(int32_t value) {
    shell_.Record(Call(name, "LookupMissionObject", {Num(value)}));
    auto it = missionObjects.find(value);
    return it == missionObjects.end() ? 0 : it->second;
}

// Builds a zero-filled record of the minimum size with the first and last year written as native
// int16 values at their offsets. The returned reference points into entries, and a later push_back
// may move it.
FakeObjectList::Entry& FakeObjectList::AddAircraft(const std::string& entryName,
                                                   const std::string& display, int16_t firstYear,
                                                   int16_t lastYear) {
    Entry e;
    e.name = entryName;
    e.displayName = display;
    e.record.assign(static_cast<size_t>(kAircraftRecordMinSize), 0);
    std::memcpy(e.record.data() + kAircraftFirstYearOffset, &firstYear, sizeof firstYear);
    std::memcpy(e.record.data() + kAircraftLastYearOffset, &lastYear, sizeof lastYear);
    entries.push_back(std::move(e));
    return entries.back();
}

// The index returned is the class id that GetClassList expects. The match ignores case, while
// AddClass and FindList compare names exactly.
int32_t FakeObjects::FindClass(const char* name) {
    shell_.Record(Call("OBJ", "FindClass", {Text(name)}));
    for (size_t i = 0; i < classes_.size(); ++i) {
        if (SameNoCase(classes_[i]->name, name)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void FakeObjects::GetClassList(int32_t classId, ObjectList** holder) {
    shell_.Record(Call("OBJ", "GetClassList", {Num(classId)}));
    ObjectList* list = nullptr;
    if (InRange(classes_, classId)) {
        list = classes_[static_cast<size_t>(classId)].get();
    }
    if (holder != nullptr) {
        *holder = list;
    }
}

// Adding an existing name returns that class, so class ids keep the order in which names were
// first added and never move.
FakeObjectList& FakeObjects::AddClass(const std::string& name) {
    if (FakeObjectList* existing = FindList(name)) {
        return *existing;
    }
    classes_.push_back(std::make_unique<FakeObjectList>(shell_, name));
    return *classes_.back();
}

FakeObjectList* FakeObjects::FindList(const std::string& name) {
    for (auto& c : classes_) {
        if (c->name == name) {
            return c.get();
        }
    }
    return nullptr;
}

// ---- TER ----------------------------------------------------------------------------------

int32_t FakeTerrains::Count() {
    shell_.Record("TER.Count()");
    return static_cast<int32_t>(entries.size());
}

// The terrain getters check ranges the same way as the object-list getters: out-of-range indexes
// go to the ledger and give null or 0.
const char* FakeTerrains::GetDisplayName(int32_t index) {
    shell_.Record(Call("TER", "GetDisplayName", {Num(index)}));
    if (shell_.ledger.InRange("TER GetDisplayName", index, Size(entries)) == 0) {
        return nullptr;
    }
    const Entry& e = entries[static_cast<size_t>(index)];
    return e.hasDisplayName ? e.displayName.c_str() : nullptr;
}

const char* FakeTerrains::GetName(int32_t index) {
    shell_.Record(Call("TER", "GetName", {Num(index)}));
    if (shell_.ledger.InRange("TER GetName", index, Size(entries)) == 0) {
        return nullptr;
    }
    return entries[static_cast<size_t>(index)].name.c_str();
}

int32_t FakeTerrains::FindByName(const char* text) {
    shell_.Record(Call("TER", "FindByName", {Text(text)}));
    for (size_t i = 0; i < entries.size(); ++i) {
        if (SameNoCase(entries[i].name, text)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t FakeTerrains::IsHidden(int32_t index) {
    shell_.Record(Call("TER", "IsHidden", {Num(index)}));
    if (shell_.ledger.InRange("TER IsHidden", index, Size(entries)) == 0) {
        return 0;
    }
    return entries[static_cast<size_t>(index)].hidden ? 1 : 0;
}

// ---- the shell --------------------------------------------------------------------------------

FakeShell::FakeShell()
    : ledger([this](const host::ContractFinding& f) { RecordMisuse(f.Line()); }), memory(*this),
      app(*this), files(*this), display(*this), menu(*this), manager(*this), missions(*this),
      text(*this), options(*this), objects(*this), terrains(*this) {}

FakeShell::~FakeShell() = default;

// The constructor hands this method to the ledger as its finding callback, so each finding appears
// in the journal, prefixed "!!", at the point where it happened, and is also kept for
// ContractProblems.
void FakeShell::RecordMisuse(std::string problem) {
    journal.Add("!! " + problem);
    misuse_.push_back(std::move(problem));
}

// Each fake is cast to its service interface before it becomes void*, so the pointer handed out is
// the address of that interface inside the object; an unknown id gives null.
void* FakeShell::ServiceFor(const std::string& id) {
    if (id == "DBG")
        return static_cast<DebugService*>(&dbg);
    if (id == "MEM")
        return static_cast<MemoryService*>(&memory);
    if (id == "APP")
        return static_cast<AppService*>(&app);
    if (id == "DLL")
        return static_cast<LibraryService*>(&dll);
    if (id == "FMG")
        return static_cast<FileService*>(&files);
    if (id == "RND")
        return static_cast<RandomService*>(&rnd);
    if (id == "DSP")
        return static_cast<DisplayService*>(&display);
    if (id == "MNU")
        return static_cast<MenuService*>(&menu);
    if (id == "MMG")
        return static_cast<MenuManagerService*>(&manager);
    if (id == "MSN")
        return static_cast<MissionService*>(&missions);
    if (id == "TXT")
        return static_cast<TextService*>(&text);
    if (id == "OPT")
        return static_cast<OptionsService*>(&options);
    if (id == "OBJ")
        return static_cast<ObjectService*>(&objects);
    if (id == "TER")
        return static_cast<TerrainService*>(&terrains);
    return nullptr;
}

int32_t FakeShell::AcquireService(const char* id, void* holder) {
    const std::string name = Text(id);
    // Written with journal.Add rather than Record, so the ledger is not told of this call through
    // Called; Acquired below is what it sees.
    journal.Add(Call("Shell", "AcquireService", {name}));
    // Ids listed in withheld are answered as if the shell offered no such service.
    void* service = withheld.count(name) != 0 ? nullptr : ServiceFor(name);
    if (ledger.Acquired(id, holder, service) == 0) {
        return 0;
    }
    // Writes the pointer's bytes into the untyped holder, and writes them even when the service is
    // null; the result is 1 only when a service was given.
    std::memcpy(holder, &service, sizeof service);
    return service != nullptr ? 1 : 0;
}

int32_t FakeShell::ReleaseService(const char* id, void* holder) {
    const std::string name = Text(id);
    journal.Add(Call("Shell", "ReleaseService", {name}));
    void* pointed = nullptr;
    // Reads back the pointer the caller holds, so the ledger can compare it with what was handed
    // out.
    if (holder != nullptr) {
        std::memcpy(&pointed, holder, sizeof pointed);
    }
    // offered tells the ledger whether this shell would have given out the id at all, withheld ids
    // counting as not offered.
    const bool offered = withheld.count(name) == 0 && ServiceFor(name) != nullptr;
    if (ledger.Released(id, holder, pointed, offered) == 0) {
        return 0;
    }
    // With clearHolderOnRelease set, the caller's pointer becomes null after an accepted release;
    // the result is always releaseAnswer.
    if (clearHolderOnRelease) {
        void* none = nullptr;
        std::memcpy(holder, &none, sizeof none);
    }
    return releaseAnswer;
}

// The ledger sees each call before the journal stores it, so a finding raised by Called is
// journaled just ahead of the call that caused it.
void FakeShell::Record(std::string entry) {
    ledger.Called(entry);
    journal.Add(std::move(entry));
}

// Asks the ledger for what is still open, naming the plug-in as the party responsible, and returns
// each finding as one line.
std::vector<std::string> FakeShell::Outstanding() const {
    std::vector<std::string> out;
    for (const host::ContractFinding& f : ledger.Pending("the plug-in")) {
        out.push_back(f.Line());
    }
    return out;
}

// Lists misuse first, then the ledger's pending findings, then one line per tag that still holds
// memory. Two live blocks of 16 and 8 bytes under one tag give a line ending "2 block(s), 24
// bytes". An empty result is what the fixture's TearDown expects.
std::vector<std::string> FakeShell::ContractProblems() const {
    std::vector<std::string> out = misuse_;
    for (std::string& s : Outstanding()) {
        out.push_back(std::move(s));
    }
    for (const std::string& tag : memory.Tags()) {
        const host::ContractFinding live{
            &host::RuleOf(host::Rule::MemoryFreeAtExit),
            host::ComposeMessage(host::Rule::MemoryFreeAtExit,
                                 {"the plug-in", tag,
                                  Num(memory.LiveBlocks(tag)) + " block(s), " +
                                      Num(static_cast<int64_t>(memory.LiveBytes(tag))) +
                                      " bytes"})};
        out.push_back(live.Line());
    }
    return out;
}

} // namespace fake
