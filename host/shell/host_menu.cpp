/*
 * Builds a screen's host menu from a parsed menu file and answers the plug-in's menu calls on it.
 * Build reads the sections once, in order: [Menu] sets the title and first page, [Button<id>] and
 * [Start<id>] become HostControl entries in buttons, and [SubMenu<id>] becomes a HostPage in
 * pages. Child sections ([SubMenu<id>.List<n>], [SubMenu<id>.Text<n>]) are held back and attached
 * only after every section is read, so a child may come before its sub-menu in the file. Most
 * calls the plug-in makes read or change public fields and write one line through Journal::Call.
 * Every lookup is a linear scan by id.
 */
#include "host/shell/host_menu.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/text.h"

namespace host {

namespace {

// Folds case on both sides of the first strlen(prefix) characters; on a match *rest gets the
// prefix length, and on a miss it is left as it was. Example: "button2" with "Button" gives *rest
// = 6, the index of "2".
bool StartsWithIgnoringCase(const std::string& text, const char* prefix, size_t* rest) {
    const size_t n = std::strlen(prefix);
    if (text.size() < n || FoldedCase(text.substr(0, n)) != FoldedCase(prefix)) {
        return false;
    }
    *rest = n;
    return true;
}

// Reads a decimal number at text[*pos]; 0 when there is none or it is out of range.
bool ReadNumber(const std::string& text, size_t* pos, int32_t* out) {
    size_t i = *pos;
    long value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i] - '0');
        // Stops as soon as the value passes 1000000, so a long run of digits cannot overflow;
        // "1000000" is read, "1000001" fails.
        if (value > 1000000) {
            return false;
        }
        ++i;
    }
    // No digit at *pos fails and leaves *pos and *out unchanged, so a sign or a leading space is
    // never read.
    if (i == *pos) {
        return false;
    }
    *pos = i;
    *out = static_cast<int32_t>(value);
    return true;
}

// An absent key takes the fallback; only the exact texts "0" and "1" are accepted, so "01", "true"
// or " 1" fail with the file and line.
bool ReadFlag(const IniSection& s, const char* key, int32_t fallback, int32_t* out,
              const std::string& file, std::string* error) {
    const IniEntry* e = s.Find(key);
    if (e == nullptr) {
        *out = fallback;
        return true;
    }
    if (e->text == "0" || e->text == "1") {
        *out = e->text == "1" ? 1 : 0;
        return true;
    }
    *error =
        Format("%s:%d: %s must be 0 or 1, not \"%s\"", file.c_str(), e->line, key, e->text.c_str());
    return false;
}

bool ReadInt(const IniSection& s, const char* key, int32_t fallback, int32_t* out,
             const std::string& file, std::string* error) {
    const IniEntry* e = s.Find(key);
    if (e == nullptr) {
        *out = fallback;
        return true;
    }
    size_t pos = 0;
    int32_t value = 0;
    // The whole text must be digits: for "12px" ReadNumber stops at 2 while the size is 4, so it
    // fails. There is no minus sign, so -1 can only come from the fallback. Empty text fails.
    if (!ReadNumber(e->text, &pos, &value) || pos != e->text.size()) {
        *error = Format("%s:%d: %s must be a number from 0 to 1000000, not \"%s\"", file.c_str(),
                        e->line, key, e->text.c_str());
        return false;
    }
    *out = value;
    return true;
}

// X=, Y=, Width= and Height= of a control or sub-menu section, each -1 when absent.
bool ReadPlacement(const IniSection& s, Placement* out, const std::string& file,
                   std::string* error) {
    // The && chain stops at the first bad key, after the keys before it are already stored in
    // *out.
    return ReadInt(s, "X", -1, &out->x, file, error) && ReadInt(s, "Y", -1, &out->y, file, error) &&
           ReadInt(s, "Width", -1, &out->width, file, error) &&
           ReadInt(s, "Height", -1, &out->height, file, error);
}

// An absent Text= gives an empty caption.
std::string Caption(const IniSection& s) {
    const IniEntry* e = s.Find("Text");
    return e != nullptr ? e->text : std::string();
}

} // namespace

// ---- HostControl ---------------------------------------------------------------------------

HostControl::HostControl(Journal* journal, int32_t kindValue, int32_t idValue, std::string nameText)
    : kind(kindValue), id(idValue), name(std::move(nameText)), journal_(journal) {}

// Any non-zero flag is stored as 1, but the journal shows the flag as passed. The result is always
// 1.
int32_t HostControl::SetVisible(int32_t flag) {
    visible = flag != 0 ? 1 : 0;
    journal_->Call(Format("MNU %s SetVisible(%d)", name.c_str(), flag));
    return 1;
}

// Stores the Bounded copy but journals the text as passed.
void HostControl::SetText(const char* value) {
    text = Bounded(value);
    journal_->Call("MNU " + name + " SetText(" + Quote(value) + ")");
}

void HostControl::SetEnabled(int32_t flag) {
    enabled = flag != 0 ? 1 : 0;
    journal_->Call(Format("MNU %s SetEnabled(%d)", name.c_str(), flag));
}

// The selection is reset because an old row number could point past the emptied list.
void HostControl::Clear() {
    items.clear();
    selected = -1;
    journal_->Call("MNU " + name + " Clear");
}

void HostControl::AddItem(const char* value) {
    items.push_back(Item{Bounded(value), 0});
    journal_->Call("MNU " + name + " AddItem(" + Quote(value) + ")");
}

void HostControl::AddItemWithData(const char* value, int32_t data) {
    items.push_back(Item{Bounded(value), data});
    journal_->Call(
        Format("MNU %s AddItemWithData(%s, %d)", name.c_str(), Quote(value).c_str(), data));
}

// The search starts after row start, so a caller can pass the previous hit to find the next one;
// any negative start begins at row 0. Example: items "a", "b", "a" and FindItem("a", 0) give 2.
// flags only reach the journal. -1 means no match.
int32_t HostControl::FindItem(const char* value, int32_t start, int32_t flags) {
    const std::string wanted = Bounded(value);
    int32_t found = -1;
    for (size_t row = start < 0 ? 0 : static_cast<size_t>(start) + 1; row < items.size(); ++row) {
        // Two empty texts count as equal by this second test, whatever TextEquals gives for them.
        if (TextEquals(items[row].text.c_str(), wanted.c_str(), 0) != 0 ||
            (items[row].text.empty() && wanted.empty())) {
            found = static_cast<int32_t>(row);
            break;
        }
    }
    journal_->Call(Format("MNU %s FindItem(%s, %d, %d) -> %d", name.c_str(), Quote(value).c_str(),
                          start, flags, found));
    return found;
}

void HostControl::SelectItem(int32_t row) {
    // -1 is a valid row meaning no selection. A row out of range also clears the selection rather
    // than keeping the old one, and the journal line gives the row count.
    if (row < -1 || row >= static_cast<int32_t>(items.size())) {
        journal_->Call(Format("MNU %s SelectItem(%d): no such row (%zu rows), nothing selected",
                              name.c_str(), row, items.size()));
        selected = -1;
        return;
    }
    selected = row;
    journal_->Call(Format("MNU %s SelectItem(%d)", name.c_str(), row));
}

int32_t HostControl::GetSelectedIndex() {
    journal_->Call(Format("MNU %s GetSelectedIndex -> %d", name.c_str(), selected));
    return selected;
}

void HostControl::GetSelectedText(char* buffer, int32_t size) {
    // A null buffer or a size of 0 or less is reported to the ledger as a CallArguments breach;
    // nothing is copied and no call line is written.
    if (buffer == nullptr || size <= 0) {
        journal_->Ledger().Report(Rule::CallArguments,
                                  {Format("MNU %s GetSelectedText", name.c_str()), "a buffer"});
        return;
    }
    // Indexes items directly, so it relies on selected being -1 or an existing row, as SelectItem
    // and Clear keep it.
    const char* value = selected >= 0 ? items[static_cast<size_t>(selected)].text.c_str() : "";
    CopyText(buffer, value, static_cast<size_t>(size));
    // Quotes the buffer rather than the item, so the line shows the text as CopyText left it for
    // that size.
    journal_->Call(Format("MNU %s GetSelectedText -> %s", name.c_str(), Quote(buffer).c_str()));
}

// ---- HostPage ------------------------------------------------------------------------------

HostPage::HostPage(Journal* journal, int32_t idValue) : id(idValue), journal_(journal) {}

int32_t HostPage::SetVisible(int32_t flag) {
    visible = flag != 0 ? 1 : 0;
    journal_->Call(Format("MNU SubMenu %d SetVisible(%d)", id, flag));
    return 1;
}

// Both id and kind must match, so List 1 and Text 1 of one sub-menu are distinct controls.
HostControl* HostPage::Find(int32_t index, int32_t kind) {
    for (auto& c : controls) {
        if (c->id == index && c->kind == kind) {
            return c.get();
        }
    }
    return nullptr;
}

int32_t HostPage::GetControl(int32_t index, int32_t kind, Control** holder) {
    HostControl* c = Find(index, kind);
    // *holder is written even when nothing is found, so it is set to null then.
    if (holder != nullptr) {
        *holder = c;
    }
    journal_->Call(Format("MNU SubMenu %d GetControl(%d, %d) -> %s", id, index, kind,
                          c != nullptr ? c->name.c_str() : "none"));
    return c != nullptr ? 1 : 0;
}

// ---- HostMenu ------------------------------------------------------------------------------

HostMenu::HostMenu(Journal* journal, ConfigDocument* document)
    : journal_(journal), document_(document) {}

int HostMenu::Build(const IniFile& file, std::string* error) {
    const std::string& path = file.path;
    // A child section waiting for its sub-menu; section points into file.sections, which stays
    // unchanged while Build runs.
    struct PendingControl {
        const IniSection* section;
        int32_t subMenu;
        int32_t kind;
        int32_t index;
    };
    std::vector<PendingControl> pending;
    for (const IniSection& s : file.sections) {
        size_t pos = 0;
        int32_t number = 0;
        // Only a section named exactly "Menu" matches; "Menu2" matches none of the kinds below and
        // is skipped like a plug-in section.
        if (StartsWithIgnoringCase(s.name, "Menu", &pos) && pos == s.name.size()) {
            title = s.Find("Title") != nullptr ? s.Find("Title")->text : std::string();
            if (!ReadInt(s, "Page", 0, &currentPage, path, error)) {
                return 0;
            }
            continue;
        }
        int32_t kind = 0;
        if (StartsWithIgnoringCase(s.name, "SubMenu", &pos)) {
            kind = kKindSubMenu;
        } else if (StartsWithIgnoringCase(s.name, "Button", &pos)) {
            kind = kKindButton;
        } else if (StartsWithIgnoringCase(s.name, "Start", &pos)) {
            kind = kKindStartControl;
        } else {
            continue; // a section of the plug-ins
        }
        // The id must be positive, so "[Button]" and "[Button0]" both fail.
        if (!ReadNumber(s.name, &pos, &number) || number <= 0) {
            *error = Format("%s:%d: section [%s]: a control section needs a positive id after "
                            "its kind, e.g. [Button2], [Start5], [SubMenu6], [SubMenu6.List1]",
                            path.c_str(), s.line, s.name.c_str());
            return 0;
        }
        // Text after the id is only allowed for a sub-menu child. Example: "[SubMenu6.List1]"
        // reads id 6 at pos 8, tail ".List1", rest 5 after ".List", index 1, and rest ends at 6,
        // the tail's size.
        if (pos != s.name.size()) {
            size_t rest = pos;
            int32_t childKind = 0;
            const std::string tail(s.name.substr(pos));
            if (kind == kKindSubMenu && StartsWithIgnoringCase(tail, ".List", &rest)) {
                childKind = kKindList;
            } else if (kind == kKindSubMenu && StartsWithIgnoringCase(tail, ".Text", &rest)) {
                childKind = kKindText;
            }
            int32_t index = 0;
            if (childKind == 0 || !ReadNumber(tail, &rest, &index) || rest != tail.size()) {
                *error = Format("%s:%d: section [%s]: expected [SubMenu<id>.List<n>] or "
                                "[SubMenu<id>.Text<n>]",
                                path.c_str(), s.line, s.name.c_str());
                return 0;
            }
            // Deferred because the owning [SubMenu<id>] may come later in the file.
            pending.push_back(PendingControl{&s, number, childKind, index});
            continue;
        }
        if (kind == kKindSubMenu) {
            if (SubMenu(number) != nullptr) {
                *error =
                    Format("%s:%d: sub-menu %d is defined twice", path.c_str(), s.line, number);
                return 0;
            }
            auto page = std::make_unique<HostPage>(journal_, number);
            page->caption = Caption(s);
            if (!ReadInt(s, "Page", 0, &page->pageIndex, path, error) ||
                !ReadPlacement(s, &page->placement, path, error)) {
                return 0;
            }
            pages.push_back(std::move(page));
        } else {
            // Buttons and start controls share one id space, since Button() looks at both kinds.
            if (Button(number) != nullptr) {
                *error = Format("%s:%d: control id %d is used twice (a start control is also a "
                                "button)",
                                path.c_str(), s.line, number);
                return 0;
            }
            auto button = std::make_unique<HostControl>(
                journal_, kind, number,
                Format("%s %d", kind == kKindButton ? "Button" : "Start", number));
            button->caption = Caption(s);
            int32_t hidden = 0;
            if (!ReadFlag(s, "Enabled", 1, &button->enabled, path, error) ||
                !ReadFlag(s, "Hidden", 0, &hidden, path, error)) {
                return 0;
            }
            // Hidden=1 is stored as visible 0.
            button->visible = hidden != 0 ? 0 : 1;
            // Page defaults to -1 here, meaning a press switches to no page.
            if (!ReadInt(s, "Page", -1, &button->showsPage, path, error) ||
                !ReadPlacement(s, &button->placement, path, error)) {
                return 0;
            }
            buttons.push_back(std::move(button));
        }
    }
    // Runs after every sub-menu exists, so a missing owner is an error only now.
    for (const PendingControl& p : pending) {
        HostPage* page = SubMenu(p.subMenu);
        if (page == nullptr) {
            *error = Format("%s:%d: section [%s] belongs to sub-menu %d, which has no "
                            "[SubMenu%d] section",
                            path.c_str(), p.section->line, p.section->name.c_str(), p.subMenu,
                            p.subMenu);
            return 0;
        }
        // Duplicates are checked per kind, so a list and a text control may share an index.
        if (page->Find(p.index, p.kind) != nullptr) {
            *error = Format("%s:%d: section [%s] is a second control with that index and kind",
                            path.c_str(), p.section->line, p.section->name.c_str());
            return 0;
        }
        auto c = std::make_unique<HostControl>(
            journal_, p.kind, p.index,
            Format("SubMenu %d %s %d", p.subMenu, p.kind == kKindList ? "List" : "Text", p.index));
        c->caption = Caption(*p.section);
        // Set first so a text control, which never reads Command=, keeps its index as command; a
        // list's Command= falls back to the same index.
        c->command = p.index;
        if ((p.kind == kKindList &&
             !ReadInt(*p.section, "Command", p.index, &c->command, path, error)) ||
            !ReadPlacement(*p.section, &c->placement, path, error)) {
            return 0;
        }
        page->controls.push_back(std::move(c));
    }
    // A Build that fails leaves every button and sub-menu read before the bad section already in
    // buttons and pages.
    return 1;
}

HostControl* HostMenu::Button(int32_t id) {
    for (auto& b : buttons) {
        if (b->id == id) {
            return b.get();
        }
    }
    return nullptr;
}

HostPage* HostMenu::SubMenu(int32_t id) {
    for (auto& p : pages) {
        if (p->id == id) {
            return p.get();
        }
    }
    return nullptr;
}

// Returns the first sub-menu on that page; any others on the same page are never returned here.
HostPage* HostMenu::SubMenuShowingPage(int32_t pageIndex) {
    for (auto& p : pages) {
        if (p->pageIndex == pageIndex) {
            return p.get();
        }
    }
    return nullptr;
}

int32_t HostMenu::GetActiveControlId() {
    journal_->Call(Format("MNU GetActiveControlId -> %d", activeControl));
    return activeControl;
}

int32_t HostMenu::GetCurrentPage() {
    journal_->Call(Format("MNU GetCurrentPage -> %d", currentPage));
    return currentPage;
}

// The page is set even when no sub-menu shows it; only the journal line notes it.
void HostMenu::SetCurrentPage(int32_t index) {
    currentPage = index;
    journal_->Call(
        Format("MNU SetCurrentPage(%d)%s", index,
               SubMenuShowingPage(index) == nullptr ? " (no sub-menu shows that page)" : ""));
}

int32_t HostMenu::PostResult(int32_t kind, int32_t value) {
    posted.emplace_back(kind, value);
    journal_->Call(Format("MNU PostResult(%d, %d)", kind, value));
    return 1;
}

int32_t HostMenu::SetMissionObject(int32_t value) {
    missionObject = value;
    missionObjectSet = 1;
    journal_->Call(Format("MNU SetMissionObject(%d)", value));
    return 1;
}

void HostMenu::NotifyEnter() {
    entries++;
    journal_->Call("MNU NotifyEnter");
}

// holder is written as a Page** for kind 6 and as a Control** for every other kind, so the
// caller's pointer type must match the kind. A kind that is neither a button nor a start control,
// such as a list, finds nothing here.
int32_t HostMenu::GetChild(int32_t id, int32_t kind, void* holder) {
    void* found = nullptr;
    std::string what = "none";
    if (kind == kKindSubMenu) {
        HostPage* page = SubMenu(id);
        if (page != nullptr) {
            // Cast to Page* before storing in void*, so the holder gets the address of the Page
            // base that the Page** write below expects.
            found = static_cast<Page*>(page);
            what = Format("SubMenu %d", id);
        }
    } else {
        HostControl* c = Button(id);
        // A start control is also a button; a plain button is not a start control.
        if (c != nullptr && (kind == kKindButton || c->kind == kind)) {
            found = static_cast<Control*>(c);
            what = c->name;
        }
    }
    if (holder != nullptr) {
        if (kind == kKindSubMenu) {
            *static_cast<Page**>(holder) = static_cast<Page*>(found);
        } else {
            *static_cast<Control**>(holder) = static_cast<Control*>(found);
        }
    }
    journal_->Call(Format("MNU GetChild(%d, %d) -> %s", id, kind, what.c_str()));
    return found != nullptr ? 1 : 0;
}

// document_ may be null; it is returned as it is.
ConfigDocument* HostMenu::GetMenuDocument(int32_t flags) {
    journal_->Call(Format("MNU GetMenuDocument(%d) -> %s", flags,
                          document_ != nullptr ? document_->fileName : "none"));
    return document_;
}

} // namespace host
