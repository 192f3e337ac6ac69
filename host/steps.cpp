// The driver's steps: splitting a typed line into words and running one step on the session.
#include <string>
#include <vector>

#include "framework/binding.h"
#include "host/session.h"
#include "host/words.h"

namespace host {

// Splits on spaces, tabs and CRs. A "#" at the start of a word ends the line, and a quoted word
// keeps its blanks but loses its quotes. Example: select 2 5 "Red One" # x gives select, 2, 5 and
// Red One.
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
            // Steps over the closing quote. With no closing quote, the word took the rest of the
            // line and this only moves past the end. A quoted word needs no blank after it: "ab"cd
            // gives ab and cd.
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

std::string Session::HelpText() {
    return "steps:\n"
           "  load [SCREEN]                 leave the current screen and load SCREEN\n"
           "  leave                         ExitMenuCode, contract check, unload\n"
           "  press ID                      press control ID (input event kind 3)\n"
           "  key CODE [FLAGS]              key event kind 1 (key 1 = back)\n"
           "  event KIND CODE FLAGS [ID]    a raw input event, ID the active control\n"
           "  select SUB LIST ROW|\"TEXT\"    select a row of list LIST in sub-menu SUB\n"
           "  page N                        the shell shows page N, then Update\n"
           "  update | activate FLAG | command CODE\n"
           "  pilotfile                     the shell writes the current pilot's missing file\n"
           "  failalloc TAG N               the N-th allocation under TAG from now fails\n"
           "  show | journal | help | quit\n"
           "expectations (a failure makes the exit status 1):\n"
           "  expect value FILE SECTION KEY TEXT     a key's text in the file on disk\n"
           "  expect novalue FILE SECTION KEY        the key is absent on disk\n"
           "  expect file PATH | expect nofile PATH\n"
           "  expect crlf FILE                       every line of FILE ends in CR LF\n"
           "  expect posted KIND VALUE | expect noposted   results of the last step\n"
           "  expect mission created                 the last step created a mission\n"
           "  expect screen NAME|none\n"
           "  expect enabled ID | expect disabled ID\n"
           "  expect selected SUB LIST ROW | expect rows SUB LIST N\n"
           "  expect text SUB INDEX TEXT\n"
           "  expect clean                           no breach or shell error so far\n"
           "  expect breach TEXT                     a breach mentioning TEXT happened\n";
}

// Runs one typed step and returns kExitOk, or kExitBadInput for bad input; expect returns its own
// status. Help, show and journal only print, and they need no screen.
int Session::RunStep(const std::string& line, const std::string& where) {
    const std::vector<std::string> a = SplitStep(line);
    if (a.empty()) {
        return kExitOk;
    }
    const std::string step = Lower(a[0]);
    if (step == "expect") {
        const int r = Expect(a, where);
        ShowJournal();
        return r;
    }
    if (step == "help") {
        Say(HelpText());
        return kExitOk;
    }
    if (step == "show") {
        Say(RenderView());
        return kExitOk;
    }
    if (step == "journal") {
        for (const std::string& l : journal_.Lines()) {
            Say("  | " + l + "\n");
        }
        return kExitOk;
    }
    // Every rejected step prints its message after `where`, marks the session's input as bad and
    // returns before any result is followed.
    auto bad = [&](const std::string& message) {
        Say(where + ": " + message + "\n");
        badInput_ = true;
        return kExitBadInput;
    };
    // Also false when word i is missing, so the usage checks need not test the word count first.
    auto number = [&](size_t i, int32_t* out) { return i < a.size() && ParseInt(a[i], out); };

    Say("-- " + line + "\n");
    // Records what stood before the step: the posted count, the menu and the missions created.
    // Only what this step adds is then followed and counted at the end.
    const size_t postedBefore = menu_ != nullptr ? menu_->posted.size() : 0;
    HostMenu* menuBefore = menu_.get();
    createdBefore_ = missions_->created;
    lastPosted_.clear();

    // With no screen loaded, a known screen step is told to load first and any other word is
    // called unknown.
    bool needsScreen =
        step != "load" && step != "leave" && step != "pilotfile" && step != "failalloc";
    if (needsScreen && screen_ == nullptr) {
        if (step != "press" && step != "key" && step != "event" && step != "select" &&
            step != "page" && step != "update" && step != "activate" && step != "command") {
            return bad("unknown step \"" + a[0] + "\"; type help for the list");
        }
        return bad("no screen is loaded; start with: load [SCREEN]");
    }
    if (step == "load") {
        if (a.size() > 2) {
            return bad("usage: load [SCREEN]");
        }
        std::string error;
        // LoadScreen answers 0 on failure. The journal is shown before the error so that the calls
        // leading to it can be seen.
        if (LoadScreen(a.size() == 2 ? a[1] : std::string(), &error) == 0) {
            ShowJournal();
            return bad(error);
        }
    } else if (step == "leave") {
        // Leave is refused only when neither a screen nor a plug-in is held.
        if (screen_ == nullptr && plugin_ == nullptr) {
            return bad("no screen is loaded");
        }
        LeaveScreen();
    } else if (step == "press") {
        int32_t id = 0;
        if (a.size() != 2 || !number(1, &id)) {
            return bad("usage: press ID");
        }
        HostControl* c = menu_->Button(id);
        if (c == nullptr) {
            return bad(Format("the menu has no button %d", id));
        }
        // A disabled button is named disabled even when it is also hidden.
        if (!c->enabled || !c->visible) {
            journal_.Note(Format("control %d is %s; the shell ignores the press", id,
                                 c->enabled ? "hidden" : "disabled"));
        } else {
            // The press event carries no control id, so the pressed button is made the active
            // control first.
            menu_->activeControl = id;
            SendEvent(3, 0, 0);
            // The page is shown only while a screen is still loaded and the menu is the one
            // pressed on. If the press left the screen or replaced its menu, the page is not
            // applied.
            if (c->showsPage >= 0 && screen_ != nullptr && menu_.get() == menuBefore) {
                menu_->currentPage = c->showsPage;
                journal_.Note(Format("button %d: the shell shows page %d", id, c->showsPage));
                screen_->Update();
                journal_.Record("Update");
            }
        }
    } else if (step == "key") {
        int32_t code = 0;
        // FLAGS defaults to 1, so key 27 sends event (1, 27, 1).
        int32_t flags = 1;
        if (a.size() < 2 || a.size() > 3 || !number(1, &code) ||
            (a.size() == 3 && !number(2, &flags))) {
            return bad("usage: key CODE [FLAGS]");
        }
        SendEvent(1, code, flags);
    } else if (step == "event") {
        int32_t kind = 0;
        int32_t code = 0;
        int32_t flags = 0;
        int32_t active = 0;
        if (a.size() < 4 || a.size() > 5 || !number(1, &kind) || !number(2, &code) ||
            !number(3, &flags) || (a.size() == 5 && !number(4, &active))) {
            return bad("usage: event KIND CODE FLAGS [ACTIVE]");
        }
        // Without ACTIVE, the active control stays as the last step left it.
        if (a.size() == 5) {
            menu_->activeControl = active;
        }
        SendEvent(kind, code, flags);
    } else if (step == "select") {
        int32_t sub = 0;
        int32_t list = 0;
        if (a.size() != 4 || !number(1, &sub) || !number(2, &list)) {
            return bad("usage: select SUB LIST ROW|\"TEXT\"");
        }
        HostPage* page = menu_->SubMenu(sub);
        HostControl* c = page != nullptr ? page->Find(list, kKindList) : nullptr;
        if (c == nullptr) {
            return bad(Format("sub-menu %d has no list %d", sub, list));
        }
        int32_t row = -1;
        // ROW is taken as an index when it is a number. Otherwise it is matched against the exact
        // text (letter case counts) of the rows, and the first match wins. A row whose text is a
        // number can therefore only be chosen by index.
        if (!ParseInt(a[3], &row)) {
            row = -1;
            for (size_t i = 0; i < c->items.size(); ++i) {
                if (c->items[i].text == a[3]) {
                    row = static_cast<int32_t>(i);
                    break;
                }
            }
        }
        // For a list of 3 rows, select 0 4 5 answers "list 4 of sub-menu 0 has no row 5 (3 rows)".
        if (row < 0 || row >= static_cast<int32_t>(c->items.size())) {
            return bad("list " + std::to_string(list) + " of sub-menu " + std::to_string(sub) +
                       " has no row " + a[3] + Format(" (%zu rows)", c->items.size()));
        }
        if (!c->enabled) {
            journal_.Note("the list is disabled; the shell ignores the selection");
        } else {
            // The row is set before Command so the screen reads the new selection.
            c->selected = row;
            journal_.Note(Format("the player selects row %d of %s; the shell sends Command(%d)",
                                 row, c->name.c_str(), c->command));
            const int32_t r = screen_->Command(c->command);
            journal_.Record(Format("Command(%d) -> %d", c->command, r));
        }
    } else if (step == "page") {
        int32_t index = 0;
        if (a.size() != 2 || !number(1, &index)) {
            return bad("usage: page N");
        }
        // N is not checked against the menu's pages here.
        menu_->currentPage = index;
        journal_.Note(Format("the shell shows page %d", index));
        screen_->Update();
        journal_.Record("Update");
    } else if (step == "update") {
        screen_->Update();
        journal_.Record("Update");
    } else if (step == "activate" || step == "command") {
        int32_t value = 0;
        if (a.size() != 2 || !number(1, &value)) {
            return bad("usage: " + step + (step == "activate" ? " FLAG" : " CODE"));
        }
        const int32_t r = step == "activate" ? screen_->Activate(value) : screen_->Command(value);
        journal_.Record(
            Format("%s(%d) -> %d", step == "activate" ? "Activate" : "Command", value, r));
    } else if (step == "failalloc") {
        int32_t nth = 0;
        // TAG is the second word and N the third. N = 0 switches the injected failure off, and a
        // negative N is refused.
        if (a.size() != 3 || !number(2, &nth) || nth < 0 || a[1].empty()) {
            return bad("usage: failalloc TAG N (N = 0 switches it off)");
        }
        memory_.FailAllocation(TagText(a[1].c_str()), static_cast<size_t>(nth));
        journal_.Note(nth == 0
                          ? "no allocation failure is injected"
                          : Format("allocation %d under %s from now on fails", nth, a[1].c_str()));
    } else if (step == "pilotfile") {
        if (a.size() != 1) {
            return bad("usage: pilotfile");
        }
        // WriteCurrentPilotFile answers 0 when it wrote nothing.
        if (WriteCurrentPilotFile() == 0) {
            journal_.Note("no pilot file to write: the roster names no current pilot, or its "
                          "file exists");
        }
    } else if (step == "quit") {
        return kExitOk;
    } else {
        return bad("unknown step \"" + a[0] + "\"; type help for the list");
    }
    // Only steps that ran reach here, so the created count compares against the snapshot taken
    // before the step.
    createdInStep_ = missions_->created - createdBefore_;
    // Results are followed only from postedBefore on and only on the same menu. After a load, a
    // leave or a screen change, no posted results of this step are kept.
    if (menu_ != nullptr && menu_.get() == menuBefore) {
        FollowResults(postedBefore);
    } else {
        lastPosted_.clear();
    }
    ShowJournal();
    // With viewEachStep set, the screen is drawn after every step that ran.
    if (options_.viewEachStep) {
        Say(RenderView());
    }
    return kExitOk;
}

} // namespace host
