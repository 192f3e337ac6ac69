/*
 * Holds every step the driver knows as rows of kSteps, each pairing a name and usage with a
 * function that turns the step's words into calls on the GameShell. SplitStep first cuts a line
 * into words, and FindStep picks the row by the first word. The row's function checks the word
 * count and numbers again: it returns false with an empty problem when the words do not fit, and
 * false with a message when the shell refuses. The same table feeds StepNames and the help. Its
 * usage strings are what step_check.cpp parses, so editing a usage changes what a step is checked
 * against.
 */
#include "host/driver/steps.h"

#include "host/driver/expectations.h"
#include "host/driver/picture_files.h"
#include "host/ledger/bounded_text.h"
#include "host/shell/file_faults.h"
#include "host/shell/typed_text.h"
#include "platform/platform.h"

namespace host {

// Blanks are spaces, tabs and carriage returns. A '#' ends the line only where a word would start,
// so "a#b" stays one word. A quoted word runs to the next quote or the line's end, and another
// word may start right after a closing quote. `quoted` gets one flag per word, kept in step:
// select 6 1 "Red Sky" gives four words, only the last one quoted.
StepWords SplitStep(const std::string& line) {
    StepWords words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        if (i >= line.size() || line[i] == '#') {
            break;
        }
        std::string word;
        words.quoted.push_back(line[i] == '"');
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

using Args = StepWords;

// False both when the word is missing and when it is not a number, so callers treat either as a
// usage mismatch.
bool Number(const Args& a, size_t i, int32_t* out) {
    return i < a.size() && ParseInt(a[i], out);
}

// The buttons as "ID caption" pairs, appended to the message for a press on a button the menu
// lacks.
std::string ButtonList(const HostMenu& menu) {
    std::string list;
    for (const auto& b : menu.buttons) {
        list += (list.empty() ? "" : ", ") + std::to_string(b->id) + " " + b->caption;
    }
    return list.empty() ? std::string("the menu has no buttons") : "its buttons: " + list;
}

// Every list on every page as "SUB LIST ("caption")", the two numbers a select step needs.
std::string ListsOnMenu(const HostMenu& menu) {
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

// A second word names the screen; with none, an empty name goes to LoadScreen. Three or more words
// are a usage mismatch.
bool Load(GameShell& s, StepOutput&, const Args& a, std::string* problem) {
    if (a.size() > 2) {
        return false;
    }
    return s.LoadScreen(a.size() == 2 ? a[1] : std::string(), problem) != 0;
}

bool Leave(GameShell& s, StepOutput&, const Args& a, std::string* problem) {
    if (a.size() != 1) {
        return false;
    }
    // An empty library path is taken to mean no screen is loaded, which gives a message rather
    // than a usage error.
    if (s.LibraryPath().empty()) {
        *problem = "no screen is loaded; nothing to leave";
        return false;
    }
    s.LeaveScreen();
    return true;
}

bool Press(GameShell& s, StepOutput&, const Args& a, std::string* problem) {
    int32_t id = 0;
    if (a.size() != 2 || !Number(a, 1, &id)) {
        return false;
    }
    // Only an unknown button is a problem, and its message lists the buttons there are. Any other
    // result of Press counts as done.
    if (s.Press(id) == GameShell::Pressed::kNoSuchButton) {
        *problem = Format("the menu has no button %d; ", id) + ButtonList(*s.Menu());
        return false;
    }
    return true;
}

// FLAGS defaults to 1 when left out and the event goes out as kind 1, so "key 1" sends code 1 with
// flags 1.
bool Key(GameShell& s, StepOutput&, const Args& a, std::string*) {
    int32_t code = 0;
    int32_t flags = 1;
    if (a.size() < 2 || a.size() > 3 || !Number(a, 1, &code) ||
        (a.size() == 3 && !Number(a, 2, &flags))) {
        return false;
    }
    s.SendEvent(1, code, flags);
    return true;
}

bool Event(GameShell& s, StepOutput&, const Args& a, std::string*) {
    int32_t kind = 0;
    int32_t code = 0;
    int32_t flags = 0;
    int32_t active = 0;
    if (a.size() < 4 || a.size() > 5 || !Number(a, 1, &kind) || !Number(a, 2, &code) ||
        !Number(a, 3, &flags) || (a.size() == 5 && !Number(a, 4, &active))) {
        return false;
    }
    // With a fifth word, the active control is set before the event is sent, so the event goes out
    // with that control already active.
    if (a.size() == 5) {
        s.SetActiveControl(active);
    }
    s.SendEvent(kind, code, flags);
    return true;
}

// "rows 3 and 7", "rows 1, 4 and 9".
std::string RowNumbers(const std::vector<size_t>& rows) {
    std::string text = rows.size() == 1 ? "row " : "rows ";
    for (size_t i = 0; i < rows.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == rows.size() ? " and " : ", ") + std::to_string(rows[i]);
    }
    return text;
}

// The row of list `c` that `word` names. An unquoted number is a row's index (checked by the
// shell); any other word is a row's text, matched exactly, else ignoring letter case. -1 with
// *problem when no row has that text, or more than one (their indexes then choose).
int32_t ChooseRow(const HostControl& c, const Args& a, int32_t sub, int32_t list,
                  std::string* problem) {
    // An unquoted word that parses as a number is returned as an index without any range check,
    // even when negative. A quoted "12" falls through to be matched as text.
    int32_t row = -1;
    if (!a.Quoted(3) && ParseInt(a[3], &row)) {
        return row;
    }
    const std::string& text = a[3];
    const std::string where = Format("list %d of sub-menu %d", list, sub);
    // Two passes are made: exact text first, then ignoring case. A single exact match wins even if
    // the case-free pass would find more. Several matches in either pass stop with a message
    // listing them. For rows "Alpha" and "alpha" and the word ALPHA, there is no exact match and
    // two case-free ones, so the message names rows 0 and 1 and suggests select SUB LIST 0.
    for (const bool ignoreCase : {false, true}) {
        std::vector<size_t> rows;
        for (size_t i = 0; i < c.items.size(); ++i) {
            const bool same =
                ignoreCase ? platform::MbCompareNoCase(c.items[i].text.c_str(), text.c_str()) == 0
                           : c.items[i].text == text;
            if (same) {
                rows.push_back(i);
            }
        }
        if (rows.size() == 1) {
            return static_cast<int32_t>(rows[0]);
        }
        if (rows.size() > 1) {
            *problem =
                Format("%s has %zu rows %s: %s; choose one by its index, e.g. select %d "
                       "%d %zu",
                       where.c_str(), rows.size(), Quote(text.c_str(), text.size() + 1).c_str(),
                       RowNumbers(rows).c_str(), sub, list, rows[0]);
            return -1;
        }
    }
    // No row matched: up to three nearest texts are offered by index and text, followed by the
    // valid index range, or a note that the list is empty.
    std::vector<std::string> texts;
    texts.reserve(c.items.size());
    for (const HostControl::Item& item : c.items) {
        texts.push_back(item.text);
    }
    std::string nearest;
    for (size_t i : NearestNames(text, texts, 3)) {
        nearest += (nearest.empty() ? "; nearest: " : ", ") + std::to_string(i) + " " +
                   Quote(texts[i].c_str(), texts[i].size() + 1);
    }
    *problem = where + " has no row " + Quote(text.c_str(), text.size() + 1) + nearest + "; " +
               (c.items.empty() ? std::string("the list is empty")
                                : Format("give a row's index (0 to %zu) or its text in quotes",
                                         c.items.size() - 1));
    return -1;
}

bool Select(GameShell& s, StepOutput&, const Args& a, std::string* problem) {
    int32_t sub = 0;
    int32_t list = 0;
    if (a.size() != 4 || !Number(a, 1, &sub) || !Number(a, 2, &list)) {
        return false;
    }
    // Without the sub-menu or its list, no row is looked up, and row -1 goes to the shell, whose
    // answer picks the message below.
    HostPage* page = s.Menu()->SubMenu(sub);
    const HostControl* c = page != nullptr ? page->Find(list, kKindList) : nullptr;
    const int32_t row = c != nullptr ? ChooseRow(*c, a, sub, list, problem) : -1;
    // A negative row with no message can only come from an unquoted negative number; it goes on to
    // the shell like any other index.
    if (c != nullptr && row < 0 && !problem->empty()) {
        return false;
    }
    switch (s.Select(sub, list, row)) {
    case GameShell::Selected::kNoSuchList:
        *problem = Format("sub-menu %d has no list %d; ", sub, list) + ListsOnMenu(*s.Menu());
        return false;
    // Reached for an index the list does not have. For example, "select 6 1 1967" on a three-row
    // list whose row 2 reads 1967 gets the range 0 to 2, plus the hint to write "1967" in quotes.
    case GameShell::Selected::kNoSuchRow: {
        *problem = Format("list %d of sub-menu %d has no row %s; ", list, sub, a[3].c_str()) +
                   (c->items.empty() ? std::string("the list is empty")
                                     : Format("give a row's index (0 to %zu) or its text in quotes",
                                              c->items.size() - 1));
        // A row whose text is that number is chosen by its text, in quotes.
        for (size_t i = 0; i < c->items.size(); ++i) {
            if (c->items[i].text == a[3]) {
                *problem +=
                    Format("; row %zu reads %s: select %d %d \"%s\"", i,
                           Quote(a[3].c_str(), a[3].size() + 1).c_str(), sub, list, a[3].c_str());
                break;
            }
        }
        return false;
    }
    // An ignored selection does not fail the step; only a missing list or row does.
    case GameShell::Selected::kIgnored:
    case GameShell::Selected::kSent:
        break;
    }
    return true;
}

bool PageStep(GameShell& s, StepOutput&, const Args& a, std::string*) {
    int32_t index = 0;
    if (a.size() != 2 || !Number(a, 1, &index)) {
        return false;
    }
    s.ShowPage(index);
    return true;
}

bool Update(GameShell& s, StepOutput&, const Args& a, std::string*) {
    if (a.size() != 1) {
        return false;
    }
    s.Update();
    return true;
}

// Activate(FLAG) or Command(CODE), as the step's name says.
bool CallScreen(GameShell& s, StepOutput&, const Args& a, std::string*) {
    int32_t value = 0;
    if (a.size() != 2 || !Number(a, 1, &value)) {
        return false;
    }
    // The activate and command steps share this function; the first word, in any letter case,
    // picks which call is made.
    if (Lower(a[0]) == "activate") {
        s.Activate(value);
    } else {
        s.Command(value);
    }
    return true;
}

bool PilotFile(GameShell& s, StepOutput&, const Args& a, std::string*) {
    if (a.size() != 1) {
        return false;
    }
    // A zero result is only noted in the journal; the step still succeeds.
    if (s.WriteCurrentPilotFile() == 0) {
        s.Journal().Note("no pilot file to write: the roster names no current pilot, or its file "
                         "exists");
    }
    return true;
}

// "on" after the count: the failure persists (that operation and every later one fail).
bool PersistentFlag(const Args& a, size_t at, bool* persistent) {
    *persistent = a.size() == at + 1 && Lower(a[at]) == "on";
    // The count is the word at `at`-1. After it may come nothing or exactly "on": "failio 3 on"
    // (at 2) is persistent, while "failio 3 off" is a usage mismatch.
    return a.size() == at || *persistent;
}

bool FailAlloc(GameShell& s, StepOutput&, const Args& a, std::string*) {
    int32_t nth = 0;
    bool persistent = false;
    // The words are failalloc, TAG, N, then an optional "on". N must be 0 or more and TAG
    // nonempty; an N of 0 is noted as no failure injected.
    if (a.size() < 3 || !PersistentFlag(a, 3, &persistent) || !Number(a, 2, &nth) || nth < 0 ||
        a[1].empty()) {
        return false;
    }
    s.Services().memory.FailAllocation(TagText(a[1].c_str()), static_cast<size_t>(nth), persistent);
    s.Journal().Note(nth == 0 ? "no allocation failure is injected"
                              : Format("allocation %d under %s from now on fails%s", nth,
                                       a[1].c_str(), persistent ? ", and every one after it" : ""));
    return true;
}

bool FailIo(GameShell& s, StepOutput&, const Args& a, std::string*) {
    int32_t nth = 0;
    bool persistent = false;
    if (a.size() < 2 || !PersistentFlag(a, 2, &persistent) || !Number(a, 1, &nth) || nth < 0) {
        return false;
    }
    // Arms FileFaults::OfProcess, not anything in the shell's services as failalloc does.
    FileFaults::OfProcess().Arm(static_cast<size_t>(nth), persistent);
    s.Journal().Note(nth == 0 ? "no file operation failure is injected"
                              : Format("file operation %d from now on fails%s", nth,
                                       persistent ? ", and every one after it" : ""));
    return true;
}

bool Show(GameShell&, StepOutput& out, const Args& a, std::string*) {
    if (a.size() != 1) {
        return false;
    }
    // Prints the view the session renders; nothing on the shell is called.
    out.Say(out.RenderView());
    return true;
}

// A relative file is taken from the game folder, so a script's pictures stay with the copy it
// ran on (kept with --keep).
bool PictureStep(GameShell& s, StepOutput& out, const Args& a, std::string* problem) {
    if (a.size() != 2 || a[1].empty()) {
        return false;
    }
    const std::filesystem::path given(a[1]);
    const std::filesystem::path path = given.is_absolute() ? given : s.GameDir() / given;
    // WritePicture fills `problem` when it fails, so this false is a refusal rather than a usage
    // mismatch.
    if (WritePicture(s, path, problem) == 0) {
        return false;
    }
    out.Say("picture: " + path.string() + "\n");
    return true;
}

bool JournalStep(GameShell& s, StepOutput& out, const Args& a, std::string*) {
    if (a.size() != 1) {
        return false;
    }
    // When older lines were dropped, a first line says how many were dropped and how much is kept,
    // kKeptBytes shown in KiB.
    if (s.Journal().Dropped() > 0) {
        out.Say(Format("  | (the first %zu lines are no longer kept: the journal keeps the latest "
                       "%zu KiB; --journal full prints every call as it comes)\n",
                       s.Journal().Dropped(), Journal::kKeptBytes / 1024));
    }
    for (const std::string& l : s.Journal().Lines()) {
        out.Say("  | " + l + "\n");
    }
    return true;
}

// Takes any words at all; the help is the same whatever follows.
bool Help(GameShell&, StepOutput& out, const Args&, std::string*) {
    out.Say(HelpText());
    return true;
}

// Only checks that no word follows; nothing on the shell is called.
bool Quit(GameShell&, StepOutput&, const Args& a, std::string*) {
    return a.size() == 1;
}

// Each row holds name, usage, needsScreen, drives, what and run; the table's order is the help's
// and StepNames' order. Names must be in small letters, since FindStep compares the lowered word
// with them. Slots in step_check.cpp parses these usages, so a capital name such as ID or SCREEN
// decides what the word must be. Expect alone has no run function.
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
    {"picture", "picture FILE", false, false,
     "draw the screen into FILE: .svg, or .html a page (from the game folder)", PictureStep},
    {"journal", "journal", false, false, "every call the plug-ins made so far", JournalStep},
    {"help", "help", false, false, "this list", Help},
    {"quit", "quit", false, false, "end the session (Ctrl-D at the prompt too)", Quit},
    {"expect", "expect WHAT ...", false, false, "check the screen, a result or a file (see below)",
     nullptr},
};

} // namespace

// Lowers the word for each row and returns the first row whose name equals it, or none for an
// unknown word.
const StepRow* FindStep(const std::string& name) {
    for (const StepRow& row : kSteps) {
        if (Lower(name) == row.name) {
            return &row;
        }
    }
    return nullptr;
}

std::vector<std::string> StepNames() {
    std::vector<std::string> names;
    for (const StepRow& row : kSteps) {
        names.emplace_back(row.name);
    }
    return names;
}

// %-28s pads each usage to 28 columns so the descriptions line up, and the star marks needsScreen.
std::string StepsHelp() {
    std::string text = "steps (one a line; # starts a comment; quote texts with spaces;\n"
                       "* needs a loaded screen):\n";
    for (const StepRow& row : kSteps) {
        text += Format("  %-28s %s %s\n", row.usage, row.needsScreen ? "*" : " ", row.what);
    }
    return text;
}

std::string HelpText() {
    return StepsHelp() + ExpectationsHelp();
}

} // namespace host
