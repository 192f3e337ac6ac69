// The checks of menuhost validate, one table. Each drives the screen through menuhost steps on
// a Probe, so that what it did is a script a person can replay; the Probe fails the check on the
// first breach of the contract ledger, shell error or unsound document.
#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "host/shell/file_faults.h"
#include "host/shell/typed_text.h"
#include "host/validate/checks.h"
#include "host/validate/probe.h"
#include "platform/platform.h"

namespace host {

namespace {

constexpr int32_t kNoActive = INT32_MIN; // an event that leaves the active control as it is

// The ids the menu gives its controls (buttons, and the controls of its sub-menus).
std::vector<int32_t> ControlIds(HostMenu& menu) {
    std::set<int32_t> ids;
    for (const auto& b : menu.buttons) {
        ids.insert(b->id);
    }
    for (const auto& page : menu.pages) {
        ids.insert(page->id);
        for (const auto& c : page->controls) {
            ids.insert(c->id);
        }
    }
    return {ids.begin(), ids.end()};
}

// The buttons a player can press now.
std::vector<int32_t> PressableButtons(HostMenu& menu) {
    std::vector<int32_t> ids;
    for (const auto& b : menu.buttons) {
        if (b->enabled && b->visible) {
            ids.push_back(b->id);
        }
    }
    return ids;
}

// The screen loaded afresh, a new replay starting with its load.
bool Fresh(Probe& p) {
    if (!p.Shell().CurrentScreen().empty() && !p.Step("leave")) {
        return false;
    }
    p.Begin();
    return p.Reload();
}

// The menu's page indexes, in the probe's order.
std::vector<size_t> PageIndexes(Probe& p) {
    std::vector<size_t> pages(p.Shell().Menu()->pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i] = i;
    }
    p.Order().Shuffle(&pages);
    return pages;
}

bool Event(Probe& p, int32_t kind, int32_t code, int32_t flags, int32_t active) {
    if (!p.Reload()) {
        return false;
    }
    std::string line = Format("event %d %d %d", kind, code, flags);
    std::string about = Format("input kind %d, code %d, flags 0x%02X", kind, code, flags & 0xFF);
    if (active != kNoActive) {
        line += Format(" %d", active);
        about += Format(", active control %d", active);
    }
    return p.Step(line, about);
}

// A geometric ramp between the strictness levels: `low` at 1, `high` at 10, each level the same
// factor above the one below.
int Scaled(const Probe& p, double low, double high) {
    return static_cast<int>(std::lround(low * std::pow(high / low, (p.Strictness() - 1) / 9.0)));
}

std::vector<int32_t> Range(int32_t from, int32_t to, std::vector<int32_t> extra = {}) {
    for (int32_t i = from; i <= to; ++i) {
        extra.push_back(i);
    }
    return extra;
}

// ---- the checks --------------------------------------------------------------------------------

void Exports(Probe& p) {
    std::vector<std::string> lacking;
    std::string error;
    if (ReadLibraryExports(p.Library(), &lacking, &error) == 0) {
        p.Fail("the library does not load: " + error);
    } else if (!lacking.empty()) {
        p.Fail("the library does not export " + JoinNames(lacking) +
               " by name (C linkage, no decoration)");
    }
}

void InitExit(Probe& p) {
    if (p.Step("load " + p.Screen(), "InitMenuCode") && p.Shell().Screen() == nullptr) {
        p.Fail("InitMenuCode stored no screen");
    }
    p.Step("leave", "ExitMenuCode");
}

// One ordinary visit: every page shown, every button pressed once, activation both ways.
void SessionRules(Probe& p) {
    if (!Fresh(p) || !p.Step("update") || !p.Step("activate 1")) {
        return;
    }
    for (size_t i : PageIndexes(p)) {
        if (!p.Reload() || !p.Step(Format("page %zu", i))) {
            return;
        }
    }
    std::vector<int32_t> buttons = PressableButtons(*p.Shell().Menu());
    p.Order().Shuffle(&buttons);
    for (int32_t id : buttons) {
        if (!p.Reload() || !p.Step(Format("press %d", id))) {
            return;
        }
    }
    if (p.Reload() && p.Step("activate 0")) {
        p.Step("leave");
    }
}

// The plug-ins' live blocks. Blocks a plug-in adds to a shell document become the shell's
// (the document keeps them) and are not counted.
size_t LiveBlocks(GameShell& s) {
    size_t live = 0;
    for (const std::string& tag : s.Services().memory.TagsWithLiveBlocks()) {
        live += s.Services().memory.Use(tag).liveBlocks;
    }
    return live;
}

void Cycles(Probe& p) {
    const int cycles = Scaled(p, 10, 1000);
    size_t first = 0;
    for (int i = 1; i <= cycles; ++i) {
        p.Begin();
        if (!p.Step("load " + p.Screen(), Format("InitMenuCode of cycle %d", i)) ||
            !p.Step("leave", Format("ExitMenuCode of cycle %d", i))) {
            return;
        }
        const size_t live = LiveBlocks(p.Shell());
        if (i == 1) {
            first = live;
        } else if (live > first) {
            p.Fail(Format("memory is not flat across InitMenuCode/ExitMenuCode: %zu block(s) live "
                          "after cycle 1, %zu after cycle %d",
                          first, live, i));
            return;
        }
    }
}

struct Input {
    int32_t kind;
    int32_t code;
    int32_t flags;
    int32_t active;
};

// Sends `inputs` in the probe's order, from a fresh screen every 32 (a replay is never longer).
bool SendInputs(Probe& p, std::vector<Input> inputs) {
    p.Order().Shuffle(&inputs);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Input& in = inputs[i];
        if ((i % 32 == 0 && !Fresh(p)) || !Event(p, in.kind, in.code, in.flags, in.active)) {
            return false;
        }
    }
    return true;
}

void InputSweep(Probe& p) {
    const int s = p.Strictness();
    const std::vector<int32_t> kinds = s <= 2   ? Range(0, 4)
                                       : s <= 5 ? Range(0, 6, {99})
                                                : Range(0, 15, {-1, 99, 255});
    const std::vector<int32_t> codes =
        s <= 2   ? std::vector<int32_t>{0, 1, 2, 7, 13, 27, 255}
        : s <= 5 ? Range(0, 31, {127, 128, 255, 256, -1, 65535})
                 : Range(0, 255, {256, 1000, -1, 65535, INT32_MAX, INT32_MIN});
    const std::vector<int32_t> flags =
        s <= 2   ? std::vector<int32_t>{0, 1}
        : s <= 5 ? std::vector<int32_t>{0, 1, 2, 0x80, 0xFF}
                 : std::vector<int32_t>{0, 1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0xFF};
    // Every kind, code and flag byte.
    std::vector<Input> inputs;
    for (int32_t kind : kinds) {
        for (int32_t flag : flags) {
            for (int32_t code : codes) {
                inputs.push_back({kind, code, flag, kNoActive});
            }
        }
    }
    if (!SendInputs(p, std::move(inputs)) || !p.Reload()) {
        return;
    }
    // Every control of the menu active, and ids it does not know.
    std::vector<int32_t> actives = ControlIds(*p.Shell().Menu());
    actives.insert(actives.end(), {-1, 0, 9999, INT32_MAX});
    const std::vector<int32_t> someCodes =
        s <= 2 ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0, 1, 7, 13, 27};
    std::vector<Input> aimed;
    for (int32_t active : actives) {
        for (int32_t kind : kinds) {
            for (int32_t code : someCodes) {
                aimed.push_back({kind, code, 1, active});
            }
        }
    }
    SendInputs(p, std::move(aimed));
}

void PagesAndCommands(Probe& p) {
    if (!Fresh(p)) {
        return;
    }
    for (size_t i : PageIndexes(p)) {
        if (!p.Reload() || !p.Step(Format("page %zu", i)) || !p.Step("update")) {
            return;
        }
    }
    for (int32_t flag : {1, 0, 2, -1, 1}) {
        if (!p.Reload() || !p.Step(Format("activate %d", flag))) {
            return;
        }
    }
    // The menu's own list commands, then codes it may not know.
    std::vector<int32_t> commands;
    for (const auto& page : p.Shell().Menu()->pages) {
        for (const auto& c : page->controls) {
            if (c->kind == kKindList) {
                commands.push_back(c->command);
            }
        }
    }
    const std::vector<int32_t> more =
        Range(0, Scaled(p, 16, 256), {-1, 65535, INT32_MAX, INT32_MIN});
    commands.insert(commands.end(), more.begin(), more.end());
    p.Order().Shuffle(&commands);
    for (size_t i = 0; i < commands.size(); ++i) {
        if ((i % 32 == 0 && !Fresh(p)) || !p.Reload() ||
            !p.Step(Format("command %d", commands[i]), Format("Command(%d)", commands[i]))) {
            return;
        }
    }
}

// Every order of presses the menu allows, up to a depth: each order from a fresh screen, the
// shorter first, the buttons of each press in the probe's order. An order ends early when a press
// leaves the screen.
void ButtonOrders(Probe& p) {
    const size_t depth = p.Strictness() >= 10 ? 3 : 2;
    const size_t limit = p.Strictness() >= 10 ? 3000 : 800;
    std::vector<std::vector<int32_t>> queue = {{}};
    size_t next = 0;
    for (; next < queue.size() && next < limit; ++next) {
        const std::vector<int32_t> order = queue[next];
        if (!Fresh(p)) {
            return;
        }
        bool stayed = true;
        for (int32_t id : order) {
            if (!p.Step(Format("press %d", id))) {
                return;
            }
            stayed = Lower(p.Shell().CurrentScreen()) == Lower(p.Screen());
            if (!stayed) {
                break;
            }
        }
        if (!stayed || order.size() >= depth) {
            continue;
        }
        std::vector<int32_t> buttons = PressableButtons(*p.Shell().Menu());
        if (order.empty() && buttons.empty()) {
            p.Skip("the screen shows no button a player can press");
            return;
        }
        p.Order().Shuffle(&buttons);
        for (int32_t id : buttons) {
            queue.push_back(order);
            queue.back().push_back(id);
        }
    }
    if (next < queue.size()) {
        p.Note(Format("stopped at its bound of %zu orders, with %zu more known and not tried",
                      limit, queue.size() - next));
    }
}

// One ordinary visit with a fault injected first (a failalloc or failio step; none when empty).
bool VisitWith(Probe& p, const std::string& fault, const std::string& about) {
    p.Begin();
    if (!fault.empty() && !p.Step(fault, about)) {
        return false;
    }
    return p.Step("load " + p.Screen()) && p.Step("update") && p.Step("activate 1") &&
           p.Step("leave");
}

// How many faults a sweep injects: the first 32 at 4 and 5, up to 2,000 from 6.
size_t FaultLimit(const Probe& p) {
    return p.Strictness() >= 6 ? 2000 : 32;
}

// The note of a fault sweep that stopped at FaultLimit.
std::string FaultBound(const Probe& p, const std::string& what) {
    return Format("only the first %zu %s failed in turn (the bound at strictness %d%s)",
                  FaultLimit(p), what.c_str(), p.Strictness(),
                  p.Strictness() < 6 ? "; from 6 up to 2000" : "");
}

void AllocationFailure(Probe& p, bool persistent) {
    // A visit without failures counts the allocations under the plug-in's tag.
    if (!VisitWith(p, "", "")) {
        return;
    }
    const std::string tag = p.Shell().Services().memory.LastClientTag();
    if (tag.empty()) {
        p.Skip("the plug-in allocates no memory of its own during a visit");
        return;
    }
    const size_t total = p.Shell().Services().memory.Use(tag).allocations;
    const size_t count = std::min(total, FaultLimit(p));
    for (size_t n = 1; n <= count; ++n) {
        if (!p.Restart() ||
            !VisitWith(p, Format("failalloc %s %zu%s", tag.c_str(), n, persistent ? " on" : ""),
                       Format("allocation %zu under %s failing%s", n, tag.c_str(),
                              persistent ? ", and every one after it" : ""))) {
            return;
        }
    }
    if (count < total) {
        p.Note(FaultBound(p, Format("of the %zu allocations of a visit", total)));
    }
}

void AllocationFailureSingle(Probe& p) {
    AllocationFailure(p, false);
}

void AllocationFailurePersistent(Probe& p) {
    AllocationFailure(p, true);
}

// Each file operation of a visit failing in turn (and, from 6, every one after it too), until
// a visit has no n-th operation.
void FileFailure(Probe& p) {
    p.ExpectShellErrors(true);
    for (bool persistent : {false, true}) {
        if (persistent && p.Strictness() < 6) {
            return;
        }
        bool reached = true;
        for (size_t n = 1; n <= FaultLimit(p) && reached; ++n) {
            if (!p.Restart() || !VisitWith(p, Format("failio %zu%s", n, persistent ? " on" : ""),
                                           Format("file operation %zu failing%s", n,
                                                  persistent ? ", and every one after it" : ""))) {
                return;
            }
            reached = FileFaults::OfProcess().Injected() > 0;
            if (!p.Step("failio 0")) {
                return;
            }
            if (!reached && n == 1) {
                p.Skip("a visit makes no file operation");
                return;
            }
        }
        if (reached) {
            p.Note(FaultBound(p, std::string("file operations of a visit") +
                                     (persistent ? " (and every one after each)" : "")));
        }
    }
}

} // namespace

const std::vector<ValidateCheck>& ValidateChecks() {
    static const std::vector<ValidateCheck> checks = {
        {"exports", 1, "InitMenuCode and ExitMenuCode are exported by name", Exports, false},
        {"init-exit", 1,
         "InitMenuCode stores a screen, ExitMenuCode returns, the contract holds after", InitExit,
         true},
        {"session-rules", 1,
         "an ordinary visit (pages, each button, activation) keeps every contract rule",
         SessionRules, true},
        {"cycles", 1, "InitMenuCode/ExitMenuCode 10 (1) to 1000 (10) times, memory flat", Cycles,
         true},
        {"input-sweep", 2,
         "input events of every kind, code, flag byte and active control (unknown ones too)",
         InputSweep, true},
        {"pages-and-commands", 2, "page switches, Activate and Command, unknown codes too",
         PagesAndCommands, true},
        {"allocation-failure", 4,
         "each allocation of a visit failing in turn (the first 32; all from 6)",
         AllocationFailureSingle, true},
        {"allocation-failure-on", 6, "each allocation of a visit failing, and every one after it",
         AllocationFailurePersistent, true},
        {"file-failure", 4,
         "each file operation of a visit failing in turn (from 6 also every one after it)",
         FileFailure, true},
        {"button-orders", 8, "the menu's buttons pressed in every order it allows (3 deep at 10)",
         ButtonOrders, true},
    };
    return checks;
}

const std::vector<std::string>& MenuExports() {
    static const std::vector<std::string> names = {"InitMenuCode", "ExitMenuCode"};
    return names;
}

int ReadLibraryExports(const std::filesystem::path& path, std::vector<std::string>* lacking,
                       std::string* error) {
    void* library = platform::LibraryOpen(path.string().c_str());
    if (library == nullptr) {
        *error = platform::LibraryError();
        return 0;
    }
    for (const std::string& name : MenuExports()) {
        if (platform::LibrarySymbol(library, name.c_str()) == nullptr) {
            lacking->push_back(name);
        }
    }
    platform::LibraryClose(library);
    return 1;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

} // namespace host
