#include "host/driver/completion.h"

#include <set>
#include <utility>

#include "host/driver/expectations.h"
#include "host/driver/step_check.h"
#include "host/driver/steps.h"
#include "host/shell/typed_text.h"

namespace host {

namespace {

// The sub-menu a word names, or none.
const HostPage* SubMenuNamed(const HostMenu& menu, const std::string& word) {
    int32_t id = 0;
    if (!ParseInt(word, &id)) {
        return nullptr;
    }
    for (const auto& page : menu.pages) {
        if (page->id == id) {
            return page.get();
        }
    }
    return nullptr;
}

// The control of `kind` of the sub-menu that `subWord` names, as `idWord` names it, or none.
const HostControl* ControlNamed(const HostMenu& menu, const std::string& subWord,
                                const std::string& idWord, int32_t kind) {
    const HostPage* page = SubMenuNamed(menu, subWord);
    int32_t id = 0;
    if (page == nullptr || !ParseInt(idWord, &id)) {
        return nullptr;
    }
    for (const auto& c : page->controls) {
        if (c->kind == kind && c->id == id) {
            return c.get();
        }
    }
    return nullptr;
}

// What may stand for `alternative` of `slot`, the words before it being `a` (the step's own
// first) and the word typed so far `typed`.
struct Offered {
    std::vector<std::string> words;
    std::vector<std::string> notes;
    void Add(std::string word, std::string note = std::string()) {
        words.push_back(std::move(word));
        notes.push_back(std::move(note));
    }
};

void Offer(const UsageSlot& slot, const std::string& alternative, const StepWords& a,
           const std::string& typed, const GameShell& shell, Offered* out) {
    const HostMenu* menu = shell.Menu();
    const size_t at = a.size(); // the index of the word being typed
    if (IsFixedWord(alternative)) {
        out->Add(alternative);
    } else if (alternative == "SCREEN" || alternative == "NAME") {
        for (const ScreenConfig& s : shell.Settings().screens) {
            out->Add(s.name);
        }
    } else if (menu == nullptr) {
        return;
    } else if (alternative == "ID") {
        for (const auto& b : menu->buttons) {
            out->Add(std::to_string(b->id), b->caption);
        }
    } else if (alternative == "SUB") {
        for (const auto& page : menu->pages) {
            out->Add(std::to_string(page->id), page->caption);
        }
    } else if (alternative == "LIST" || alternative == "INDEX") {
        const HostPage* page = at >= 1 ? SubMenuNamed(*menu, a[at - 1]) : nullptr;
        for (size_t i = 0; page != nullptr && i < page->controls.size(); ++i) {
            const HostControl& c = *page->controls[i];
            if (c.kind == (alternative == "LIST" ? kKindList : kKindText)) {
                out->Add(std::to_string(c.id), c.caption);
            }
        }
    } else if (alternative == "N" && Lower(a[0]) == "page") {
        std::set<int32_t> pages;
        for (const auto& page : menu->pages) {
            pages.insert(page->pageIndex);
        }
        for (int32_t page : pages) {
            out->Add(std::to_string(page));
        }
    } else if (alternative == "ROW" || alternative == "\"TEXT\"") {
        const HostControl* list =
            at >= 2 ? ControlNamed(*menu, a[at - 2], a[at - 1], kKindList) : nullptr;
        // A row by its text, in quotes, where the usage takes one; by its index where it takes
        // none, or once a digit has been typed.
        bool takesText = false;
        for (const std::string& other : slot.alternatives) {
            takesText = takesText || other == "\"TEXT\"";
        }
        const bool digit = !typed.empty() && typed[0] >= '0' && typed[0] <= '9';
        const bool byIndex = digit || !takesText;
        for (size_t row = 0; list != nullptr && row < list->items.size(); ++row) {
            const std::string& text = list->items[row].text;
            if (alternative == "ROW" && byIndex) {
                out->Add(std::to_string(row), text);
            } else if (alternative != "ROW" && !byIndex && text.find('"') == std::string::npos) {
                out->Add("\"" + text + "\"");
            }
        }
    }
}

} // namespace

Completion CompleteStep(const GameShell& shell, const std::string& before) {
    Completion completion;
    // The word being typed begins after the last space outside quotes.
    bool quoted = false;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && (before[i] == ' ' || before[i] == '\t')) {
            completion.start = i + 1;
        }
    }
    const std::string typed = before.substr(completion.start);
    const StepWords a = SplitStep(before.substr(0, completion.start));
    Offered offered;
    std::vector<UsageSlot> slots;
    size_t named = 0;
    if (a.empty()) {
        for (std::string& name : StepNames()) {
            offered.Add(std::move(name));
        }
    } else if (a.size() == 1 && FindStep(a[0]) != nullptr && FindStep(a[0])->run == nullptr) {
        for (std::string& name : ExpectationNames()) {
            offered.Add(std::move(name));
        }
    } else if (StepSlots(a, &slots, &named) && a.size() - named < slots.size()) {
        // Rows are offered whole; the rest in the usage's order, each once.
        const UsageSlot& slot = slots[a.size() - named];
        for (const std::string& alternative : slot.alternatives) {
            Offer(slot, alternative, a, typed, shell, &offered);
        }
    }
    // Those that begin as the typed word does; a text is matched inside its quotes.
    const std::string bare = !typed.empty() && typed[0] == '"' ? typed.substr(1) : typed;
    std::set<std::string> seen;
    for (size_t i = 0; i < offered.words.size(); ++i) {
        const std::string& word = offered.words[i];
        const std::string inside = !word.empty() && word[0] == '"' ? word.substr(1) : word;
        if (StartsWith(inside, bare) && seen.insert(word).second) {
            completion.words.push_back(word);
            completion.notes.push_back(offered.notes[i]);
        }
    }
    return completion;
}

} // namespace host
