// The driver's steps, as one table: each row names a step, its usage, whether it needs a loaded
// screen and what it does; help, usage errors and suggestions for mistyped steps all come from it.
#include <string>
#include <vector>

#include "framework/binding.h"
#include "host/driver/session.h"
#include "host/shell/file_faults.h"
#include "host/shell/words.h"

namespace host {

std::vector<std::string> SplitStep(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        if (i >= line.size() || line[i] == '#') {
            break;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                word += line[i++];
            }
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                word += line[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

namespace {

using Args = std::vector<std::string>;
// Runs one step. false with `problem` set: the step cannot be done as typed (the message says
// why); false with `problem` empty: the words do not fit the step's usage.
using StepFn = bool (*)(Session& s, const Args& a, std::string* problem);

struct StepRow {
    const char* name;
    const char* usage;
    bool needsScreen;
    bool drives; // echoed in scripts, followed by the journal and the view
    const char* what;
    StepFn run;
};

bool Number(const Args& a, size_t i, int32_t* out) {
    return i < a.size() && ParseInt(a[i], out);
}

std::string ButtonList(HostMenu& menu) {
    std::string list;
    for (const auto& b : menu.buttons) {
        list += (list.empty() ? "" : ", ") + std::to_string(b->id) + " " + b->caption;
    }
    return list.empty() ? std::string("the menu has no buttons") : "its buttons: " + list;
}

std::string ListsOnMenu(HostMenu& menu) {
    std::string list;
    for (const auto& page : menu.pages) {
        for (const auto& c : page->controls) {
            if (c->kind == kKindList) {
                list += (list.empty() ? "" : ", ") +
                        Format("%d %d (\"%s\")", page->id, c->id, c->caption.c_str());
            }
        }
    }
    return list.empty() ? std::string("the menu has no lists") : "its lists (SUB LIST): " + list;
}

void ShellUpdates(Session& s) {
    s.Screen()->Update();
    s.Log().Record("Update");
}

bool Load(Session& s, const Args& a, std::string* problem) {
    if (a.size() > 2) {
        return false;
    }
    return s.LoadScreen(a.size() == 2 ? a[1] : std::string(), problem) != 0;
}

bool Leave(Session& s, const Args& a, std::string* problem) {
    if (a.size() != 1) {
        return false;
    }
    if (s.LibraryPath().empty()) {
        *problem = "no screen is loaded; nothing to leave";
        return false;
    }
    s.LeaveScreen();
    return true;
}

bool Press(Session& s, const Args& a, std::string* problem) {
    int32_t id = 0;
    if (a.size() != 2 || !Number(a, 1, &id)) {
        return false;
    }
    HostMenu* menu = s.Menu();
    HostControl* c = menu->Button(id);
    if (c == nullptr) {
        *problem = Format("the menu has no button %d; ", id) + ButtonList(*menu);
        return false;
    }
    if (!c->enabled || !c->visible) {
        s.Log().Note(Format("control %d is %s; the shell ignores the press", id,
                            c->enabled ? "hidden" : "disabled"));
        return true;
    }
    menu->activeControl = id;
    const int32_t showsPage = c->showsPage;
    s.SendEvent(3, 0, 0);
    // The press may have left the screen or loaded another one; the page switch is this menu's.
    if (showsPage >= 0 && s.Screen() != nullptr && s.Menu() == menu) {
        menu->currentPage = showsPage;
        s.Log().Note(Format("button %d: the shell shows page %d", id, showsPage));
        ShellUpdates(s);
    }
    return true;
}

bool Key(Session& s, const Args& a, std::string*) {
    int32_t code = 0;
    int32_t flags = 1;
    if (a.size() < 2 || a.size() > 3 || !Number(a, 1, &code) ||
        (a.size() == 3 && !Number(a, 2, &flags))) {
        return false;
    }
    s.SendEvent(1, code, flags);
    return true;
}

bool Event(Session& s, const Args& a, std::string*) {
    int32_t kind = 0;
    int32_t code = 0;
    int32_t flags = 0;
    int32_t active = 0;
    if (a.size() < 4 || a.size() > 5 || !Number(a, 1, &kind) || !Number(a, 2, &code) ||
        !Number(a, 3, &flags) || (a.size() == 5 && !Number(a, 4, &active))) {
        return false;
    }
    if (a.size() == 5) {
        s.Menu()->activeControl = active;
    }
    s.SendEvent(kind, code, flags);
    return true;
}

bool Select(Session& s, const Args& a, std::string* problem) {
    int32_t sub = 0;
    int32_t list = 0;
    if (a.size() != 4 || !Number(a, 1, &sub) || !Number(a, 2, &list)) {
        return false;
    }
    HostPage* page = s.Menu()->SubMenu(sub);
    HostControl* c = page != nullptr ? page->Find(list, kKindList) : nullptr;
    if (c == nullptr) {
        *problem = Format("sub-menu %d has no list %d; ", sub, list) + ListsOnMenu(*s.Menu());
        return false;
    }
    int32_t row = -1;
    if (!ParseInt(a[3], &row)) {
        row = -1;
        for (size_t i = 0; i < c->items.size(); ++i) {
            if (c->items[i].text == a[3]) {
                row = static_cast<int32_t>(i);
                break;
            }
        }
    }
    if (row < 0 || row >= static_cast<int32_t>(c->items.size())) {
        *problem = Format("list %d of sub-menu %d has no row %s; ", list, sub, a[3].c_str()) +
                   (c->items.empty() ? std::string("it is empty")
                                     : Format("give a row from 0 to %zu or a row's exact text",
                                              c->items.size() - 1));
        return false;
    }
    if (!c->enabled) {
        s.Log().Note("the list is disabled; the shell ignores the selection");
        return true;
    }
    c->selected = row;
    s.Log().Note(Format("the player selects row %d of %s; the shell sends Command(%d)", row,
                        c->name.c_str(), c->command));
    const int32_t r = s.Screen()->Command(c->command);
    s.Log().Record(Format("Command(%d) -> %d", c->command, r));
    return true;
}

bool PageStep(Session& s, const Args& a, std::string*) {
    int32_t index = 0;
    if (a.size() != 2 || !Number(a, 1, &index)) {
        return false;
    }
    s.Menu()->currentPage = index;
    s.Log().Note(Format("the shell shows page %d", index));
    ShellUpdates(s);
    return true;
}

bool Update(Session& s, const Args& a, std::string*) {
    if (a.size() != 1) {
        return false;
    }
    ShellUpdates(s);
    return true;
}

// Activate(FLAG) or Command(CODE), as the step's name says.
bool CallScreen(Session& s, const Args& a, std::string*) {
    int32_t value = 0;
    if (a.size() != 2 || !Number(a, 1, &value)) {
        return false;
    }
    const bool activate = Lower(a[0]) == "activate";
    const int32_t r = activate ? s.Screen()->Activate(value) : s.Screen()->Command(value);
    s.Log().Record(Format("%s(%d) -> %d", activate ? "Activate" : "Command", value, r));
    return true;
}

bool PilotFile(Session& s, const Args& a, std::string*) {
    if (a.size() != 1) {
        return false;
    }
    if (s.WriteCurrentPilotFile() == 0) {
        s.Log().Note("no pilot file to write: the roster names no current pilot, or its file "
                     "exists");
    }
    return true;
}

// "on" after the count: the failure persists (that operation and every later one fail).
bool PersistentFlag(const Args& a, size_t at, bool* persistent) {
    *persistent = a.size() == at + 1 && Lower(a[at]) == "on";
    return a.size() == at || *persistent;
}

bool FailAlloc(Session& s, const Args& a, std::string*) {
    int32_t nth = 0;
    bool persistent = false;
    if (a.size() < 3 || !PersistentFlag(a, 3, &persistent) || !Number(a, 2, &nth) || nth < 0 ||
        a[1].empty()) {
        return false;
    }
    s.Memory().FailAllocation(TagText(a[1].c_str()), static_cast<size_t>(nth), persistent);
    s.Log().Note(nth == 0 ? "no allocation failure is injected"
                          : Format("allocation %d under %s from now on fails%s", nth, a[1].c_str(),
                                   persistent ? ", and every one after it" : ""));
    return true;
}

bool FailIo(Session& s, const Args& a, std::string*) {
    int32_t nth = 0;
    bool persistent = false;
    if (a.size() < 2 || !PersistentFlag(a, 2, &persistent) || !Number(a, 1, &nth) || nth < 0) {
        return false;
    }
    FileFaults::OfProcess().Arm(static_cast<size_t>(nth), persistent);
    s.Log().Note(nth == 0 ? "no file operation failure is injected"
                          : Format("file operation %d from now on fails%s", nth,
                                   persistent ? ", and every one after it" : ""));
    return true;
}

bool Show(Session& s, const Args& a, std::string*) {
    if (a.size() != 1) {
        return false;
    }
    s.Say(s.RenderView());
    return true;
}

bool JournalStep(Session& s, const Args& a, std::string*) {
    if (a.size() != 1) {
        return false;
    }
    for (const std::string& l : s.Log().Lines()) {
        s.Say("  | " + l + "\n");
    }
    return true;
}

bool Help(Session& s, const Args&, std::string*) {
    s.Say(Session::HelpText());
    return true;
}

bool Quit(Session&, const Args& a, std::string*) {
    return a.size() == 1;
}

bool ExpectStep(Session&, const Args&, std::string*) {
    return true; // run by Session::Expect, which has its own table
}

const StepRow kSteps[] = {
    {"load", "load [SCREEN]", false, true,
     "leave the screen and load SCREEN (default: the start screen)", Load},
    {"leave", "leave", false, true, "ExitMenuCode, the contract check, unload", Leave},
    {"press", "press ID", true, true, "the player presses button ID (input event kind 3)", Press},
    {"key", "key CODE [FLAGS]", true, true, "a key event, kind 1 (FLAGS default 1; key 1 is back)",
     Key},
    {"event", "event KIND CODE FLAGS [ID]", true, true,
     "a raw input event; ID becomes the active control", Event},
    {"select", "select SUB LIST ROW|\"TEXT\"", true, true,
     "the player selects a row; the shell sends the list's command", Select},
    {"page", "page N", true, true, "the shell shows page N, then calls Update", PageStep},
    {"update", "update", true, true, "the shell calls Update", Update},
    {"activate", "activate FLAG", true, true, "the shell calls Activate(FLAG)", CallScreen},
    {"command", "command CODE", true, true, "the shell calls Command(CODE)", CallScreen},
    {"pilotfile", "pilotfile", false, true,
     "the shell writes the current pilot's file when it is missing", PilotFile},
    {"failalloc", "failalloc TAG N [on]", false, true,
     "the N-th allocation under TAG (* any plug-in) fails; on: and later ones", FailAlloc},
    {"failio", "failio N [on]", false, true,
     "the N-th file open, read, write, close or rename fails; on: and later", FailIo},
    {"show", "show", false, false, "show the screen", Show},
    {"journal", "journal", false, false, "every call the plug-ins made so far", JournalStep},
    {"help", "help", false, false, "this list", Help},
    {"quit", "quit", false, false, "end the session (Ctrl-D at the prompt too)", Quit},
    {"expect", "expect WHAT ...", false, false, "check the screen, a result or a file (see below)",
     ExpectStep},
};

const StepRow* FindStep(const std::string& name) {
    for (const StepRow& row : kSteps) {
        if (Lower(name) == row.name) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

std::string StepsHelp() {
    std::string text = "steps (one a line; # starts a comment; quote texts with spaces;\n"
                       "* needs a loaded screen):\n";
    for (const StepRow& row : kSteps) {
        text += Format("  %-28s %s %s\n", row.usage, row.needsScreen ? "*" : " ", row.what);
    }
    return text;
}

std::string Session::HelpText() {
    return StepsHelp() + ExpectationsHelp();
}

int Session::RunStep(const std::string& line, const std::string& where) {
    const std::vector<std::string> a = SplitStep(line);
    if (a.empty()) {
        return kExitOk;
    }
    NoteStepForCrash(where, line);
    auto bad = [&](const std::string& message) {
        ShowJournal();
        Say(Paint(where + ": " + message, Ink::kProblem) + "\n");
        badInput_ = true;
        return kExitBadInput;
    };
    const StepRow* row = FindStep(a[0]);
    if (row == nullptr) {
        std::vector<std::string> names;
        for (const StepRow& r : kSteps) {
            names.emplace_back(r.name);
        }
        const std::string near = Nearest(a[0], names);
        return bad("unknown step \"" + a[0] + "\"; " +
                   (near.empty() ? std::string() : "did you mean " + near + "? ") +
                   "type help for the list");
    }
    if (row->run == ExpectStep) {
        const int r = Expect(a, where);
        ShowJournal();
        return r;
    }
    if (!row->drives) {
        std::string problem;
        return row->run(*this, a, &problem)
                   ? kExitOk
                   : bad("usage: " + std::string(row->usage) + "  (" + row->what + ")");
    }
    if (!interactive_) {
        Say(Paint("-- " + line, Ink::kStep) + "\n");
    }
    if (row->needsScreen && screen_ == nullptr) {
        return bad(std::string(row->name) +
                   " needs a screen and none is loaded; start with: load [SCREEN] (screens: " +
                   ScreenNames() + ")");
    }
    const size_t postedBefore = menu_ != nullptr ? menu_->posted.size() : 0;
    HostMenu* menuBefore = menu_.get();
    createdBefore_ = missions_->created;
    lastPosted_.clear();

    std::string problem;
    if (!row->run(*this, a, &problem)) {
        return bad(problem.empty() ? "usage: " + std::string(row->usage) + "  (" + row->what + ")"
                                   : problem);
    }
    createdInStep_ = missions_->created - createdBefore_;
    if (menu_ != nullptr && menu_.get() == menuBefore) {
        FollowResults(postedBefore);
    } else {
        lastPosted_.clear();
    }
    ShowJournal();
    if (options_.viewEachStep) {
        Say(RenderView());
    }
    return kExitOk;
}

} // namespace host
