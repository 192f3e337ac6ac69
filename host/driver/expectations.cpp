/*
 * Checks a script's "expect" words against the shell, the results the last step posted and the
 * files on disk, all driven by one table. Each row gives a check's name, its usage, whether it
 * needs a loaded screen, a line of help and the function that checks it. CheckExpectation finds
 * the row by the second word, letter case ignored, and turns the request away when the row needs a
 * screen and no menu is loaded. It then calls the row's function: a false return means the words
 * do not fit the usage, and a non-empty failure means the expectation was not met. Help, the list
 * of names and the message for an unknown check are made from the same table, so a row added there
 * shows in each.
 */
#include "host/driver/expectations.h"

#include <cstdio>
#include <filesystem>

#include "host/ini/ini_loader.h"
#include "host/ledger/bounded_text.h"
#include "host/shell/typed_text.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// A regular file's bytes; a FIFO or device is never opened (ok false).
std::string ReadAll(const fs::path& path, bool* ok) {
    // `ok` first says whether the file opened, then whether every read went without a stream
    // error; an empty string with `ok` true is an empty file.
    std::FILE* in = platform::OpenRegularFile(path.string().c_str(), nullptr);
    *ok = in != nullptr;
    std::string data;
    if (in != nullptr) {
        char chunk[16384];
        size_t got = 0;
        // Reads in 16 KiB chunks until fread returns 0, at the end or on an error; ferror
        // afterwards tells the two apart.
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
            data.append(chunk, got);
        }
        *ok = std::ferror(in) == 0;
        std::fclose(in);
    }
    return data;
}

using Args = std::vector<std::string>;
// Checks one expectation: false when the words do not fit its usage; otherwise `failure` says
// what was found instead, or stays empty when the expectation is met.
using CheckFn = bool (*)(GameShell& s, const Args& a, std::string* failure);

// One check: `name` is matched against the second word, `usage` and `what` make its help line and
// its usage error, and `needsScreen` makes CheckExpectation fail before `check` runs when no menu
// is loaded.
struct ExpectRow {
    const char* name;
    const char* usage;
    bool needsScreen;
    const char* what;
    CheckFn check;
};

// An INI file of the game folder on disk, or why it cannot be read.
const IniEntry* FindValue(GameShell& s, const Args& a, IniFile* ini, std::string* failure) {
    // Callers have already checked that there are at least five words. An empty resolved path
    // counts as no such file. `ini` belongs to the caller because the returned entry points into
    // it. Null comes back both on a read error, with `failure` set, and when the section or key is
    // missing, with `failure` empty, so callers tell the two apart by `failure`.
    const fs::path file = s.Services().files.Paths().Resolve(a[2].c_str());
    const IniResult r = file.empty() ? IniResult{} : ParseIniFile(file.string().c_str(), ini);
    if (!r.ok) {
        *failure =
            a[2] + " cannot be read: " + (file.empty() ? std::string("no such file") : r.message);
        return nullptr;
    }
    const IniSection* section = ini->Find(a[3].c_str());
    return section != nullptr ? section->Find(a[4].c_str()) : nullptr;
}

bool Value(GameShell& s, const Args& a, std::string* failure) {
    // Six words: expect value FILE SECTION KEY TEXT, with a[5] the text wanted.
    if (a.size() != 6) {
        return false;
    }
    IniFile ini;
    const IniEntry* e = FindValue(s, a, &ini, failure);
    // A read error is a failed expectation, not bad input, so this returns true with the message
    // already set.
    if (!failure->empty()) {
        return true;
    }
    // A missing section and a missing key both arrive as null, so both are reported as no such key
    // in that section. The text comparison that follows is exact.
    if (e == nullptr) {
        *failure = a[2] + " has no key " + a[4] + " in section [" + a[3] + "]";
    } else if (e->text != a[5]) {
        *failure = a[2] + " [" + a[3] + "] " + a[4] + " is \"" + e->text.str() + "\", expected \"" +
                   a[5] + "\"";
    }
    return true;
}

bool NoValue(GameShell& s, const Args& a, std::string* failure) {
    if (a.size() != 5) {
        return false;
    }
    IniFile ini;
    const IniEntry* e = FindValue(s, a, &ini, failure);
    // An unreadable file fails with its read error; a missing section or key meets the
    // expectation.
    if (failure->empty() && e != nullptr) {
        *failure = a[2] + " [" + a[3] + "] " + a[4] + " is \"" + e->text.str() +
                   "\", expected no such key";
    }
    return true;
}

bool FileExists(GameShell& s, const Args& a, std::string* failure) {
    if (a.size() != 3) {
        return false;
    }
    // Serves both file and nofile. A failure is set when "the path is missing" equals "the word is
    // file". For example, "expect nofile a.ini" with a.ini present gives false == false, so the
    // failure is "a.ini exists".
    if (s.Services().files.Paths().Resolve(a[2].c_str()).empty() == (Lower(a[1]) == "file")) {
        *failure = a[2] + (Lower(a[1]) == "file" ? " does not exist" : " exists");
    }
    return true;
}

bool Crlf(GameShell& s, const Args& a, std::string* failure) {
    if (a.size() != 3) {
        return false;
    }
    bool ok = false;
    const fs::path file = s.Services().files.Paths().Resolve(a[2].c_str());
    // `ok` stays false when the path does not resolve, so a missing file is reported as
    // unreadable.
    const std::string data = file.empty() ? std::string() : ReadAll(file, &ok);
    if (!ok) {
        *failure = a[2] + " cannot be read";
        return true;
    }
    for (size_t i = 0; i < data.size(); ++i) {
        // An LF at byte 0, or after any byte other than CR, fails at its index. For "a\r\nb\n" the
        // LF at byte 4 follows 'b', so it fails there.
        if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) {
            *failure = a[2] + Format(": byte %zu ends a line with LF alone", i);
            return true;
        }
    }
    // An empty file fails. So does one whose last byte is not LF; any final LF has already passed
    // the CR test above.
    if (data.empty() || data.back() != '\n') {
        *failure = a[2] + " is empty or its last line has no line end";
    }
    return true;
}

// Each pair is shown as " (kind, value)", or " nothing" when none was posted; the result follows
// "it posted" or "posted" in the messages.
std::string PostedList(GameShell& s) {
    std::string got;
    for (const auto& p : s.LastPosted()) {
        got += Format(" (%d, %d)", p.first, p.second);
    }
    return got.empty() ? std::string(" nothing") : got;
}

bool Posted(GameShell& s, const Args& a, std::string* failure) {
    int32_t kind = 0;
    int32_t value = 0;
    // KIND and VALUE must both parse as integers, or the words are bad input.
    if (a.size() != 4 || !ParseInt(a[2], &kind) || !ParseInt(a[3], &value)) {
        return false;
    }
    // Any one pair among the last step's posts that matches both numbers meets the expectation.
    for (const auto& p : s.LastPosted()) {
        if (p.first == kind && p.second == value) {
            return true;
        }
    }
    *failure =
        Format("the last step did not post (%d, %d); it posted", kind, value) + PostedList(s);
    return true;
}

bool NoPosted(GameShell& s, const Args& a, std::string* failure) {
    if (a.size() != 2) {
        return false;
    }
    if (!s.LastPosted().empty()) {
        *failure = "the last step posted" + PostedList(s);
    }
    return true;
}

bool MissionCreated(GameShell& s, const Args& a, std::string* failure) {
    if (a.size() != 3 || Lower(a[2]) != "created") {
        return false;
    }
    if (s.MissionsCreated() == 0) {
        *failure = "the last step created no mission";
    }
    return true;
}

bool ScreenIs(GameShell& s, const Args& a, std::string* failure) {
    if (a.size() != 3) {
        return false;
    }
    // "none", in any case, stands for the empty screen name. Both sides are compared lower-cased,
    // so "expect screen MAIN" is met when the screen is "Main".
    const std::string want = Lower(a[2]) == "none" ? std::string() : Lower(a[2]);
    if (Lower(s.CurrentScreen()) != want) {
        *failure = "the screen is " + (s.CurrentScreen().empty() ? "none" : s.CurrentScreen());
    }
    return true;
}

bool Clean(GameShell& s, const Args& a, std::string* failure) {
    if (a.size() != 2) {
        return false;
    }
    if (!s.Journal().Breaches().empty() || !s.Journal().Errors().empty()) {
        *failure = Format("%zu breach(es) and %zu shell error(s) so far",
                          s.Journal().Breaches().size(), s.Journal().Errors().size());
    }
    return true;
}

bool BreachSeen(GameShell& s, const Args& a, std::string* failure) {
    if (a.size() != 3) {
        return false;
    }
    for (const std::string& b : s.Journal().Breaches()) {
        // A breach meets the check when it contains TEXT anywhere, matched with its case.
        if (b.find(a[2]) != std::string::npos) {
            return true;
        }
    }
    *failure = "no breach mentions \"" + a[2] + "\"";
    return true;
}

bool Enabled(GameShell& s, const Args& a, std::string* failure) {
    int32_t id = 0;
    if (a.size() != 3 || !ParseInt(a[2], &id)) {
        return false;
    }
    // Menu() is not null here, because this row needs a screen and CheckExpectation checks that
    // first. This serves both enabled and disabled, comparing the control's state with the word.
    HostControl* c = s.Menu()->Button(id);
    if (c == nullptr) {
        *failure = Format("the menu has no control %d", id);
    } else if ((c->enabled != 0) != (Lower(a[1]) == "enabled")) {
        *failure = Format("control %d is %s", id, c->enabled ? "enabled" : "disabled");
    }
    return true;
}

// Callers have already parsed a[2] and a[3]. A missing sub-menu and a missing control of that kind
// give the same failure, naming the kind.
HostControl* FindControl(GameShell& s, const Args& a, int32_t kind, std::string* failure) {
    int32_t sub = 0;
    int32_t index = 0;
    if (!ParseInt(a[2], &sub) || !ParseInt(a[3], &index)) {
        return nullptr;
    }
    HostPage* page = s.Menu()->SubMenu(sub);
    HostControl* c = page != nullptr ? page->Find(index, kind) : nullptr;
    if (c == nullptr) {
        *failure =
            Format("sub-menu %d has no %s %d", sub, kind == kKindText ? "text" : "list", index);
    }
    return c;
}

bool ListNumber(GameShell& s, const Args& a, std::string* failure) {
    int32_t number = 0;
    // All three words are parsed into `number` only to check that they are numbers; the last
    // parse, of a[4], leaves the value that is compared.
    if (a.size() != 5 || !ParseInt(a[2], &number) || !ParseInt(a[3], &number) ||
        !ParseInt(a[4], &number)) {
        return false;
    }
    HostControl* c = FindControl(s, a, kKindList, failure);
    if (c == nullptr) {
        return true;
    }
    const bool rows = Lower(a[1]) == "rows";
    // "rows" compares the list's item count; "selected" compares its selected row.
    const int32_t actual = rows ? static_cast<int32_t>(c->items.size()) : c->selected;
    if (actual != number) {
        *failure = Format("list %s of sub-menu %s has %s %d", a[3].c_str(), a[2].c_str(),
                          rows ? "rows:" : "selected row", actual);
    }
    return true;
}

bool Text(GameShell& s, const Args& a, std::string* failure) {
    int32_t number = 0;
    // SUB and INDEX are parsed only to check them; a[4] is the wanted text, compared exactly.
    if (a.size() != 5 || !ParseInt(a[2], &number) || !ParseInt(a[3], &number)) {
        return false;
    }
    HostControl* c = FindControl(s, a, kKindText, failure);
    if (c != nullptr && c->text != a[4]) {
        *failure =
            Format("text %s of sub-menu %s is \"%s\"", a[3].c_str(), a[2].c_str(), c->text.c_str());
    }
    return true;
}

// The table's order is the help's order and the order of ExpectationNames. Rows that share a
// function (file and nofile, enabled and disabled, selected and rows) are told apart inside it by
// the second word.
const ExpectRow kExpectations[] = {
    {"value", "expect value FILE SECTION KEY TEXT", false, "a key's text in the file on disk",
     Value},
    {"novalue", "expect novalue FILE SECTION KEY", false, "the key is absent on disk", NoValue},
    {"file", "expect file PATH", false, "the file exists", FileExists},
    {"nofile", "expect nofile PATH", false, "the file does not exist", FileExists},
    {"crlf", "expect crlf FILE", false, "every line of FILE ends in CR LF", Crlf},
    {"posted", "expect posted KIND VALUE", false, "the last step posted this result", Posted},
    {"noposted", "expect noposted", false, "the last step posted no result", NoPosted},
    {"mission", "expect mission created", false, "the last step created a mission", MissionCreated},
    {"screen", "expect screen NAME|none", false, "the screen loaded now", ScreenIs},
    {"enabled", "expect enabled ID", true, "button ID is enabled", Enabled},
    {"disabled", "expect disabled ID", true, "button ID is disabled", Enabled},
    {"selected", "expect selected SUB LIST ROW", true, "the list's selected row", ListNumber},
    {"rows", "expect rows SUB LIST N", true, "the list has N rows", ListNumber},
    {"text", "expect text SUB INDEX TEXT", true, "a text control's text", Text},
    {"clean", "expect clean", false, "no breach or shell error so far", Clean},
    {"breach", "expect breach TEXT", false, "a breach mentioning TEXT happened", BreachSeen},
};

} // namespace

std::string ExpectationsHelp() {
    std::string text = "expectations (a failed one makes the exit status 1; * needs a loaded "
                       "screen):\n";
    for (const ExpectRow& row : kExpectations) {
        // The usage is padded to 36 columns, and '*' marks rows that need a loaded screen.
        text += Format("  %-36s %s %s\n", row.usage, row.needsScreen ? "*" : " ", row.what);
    }
    return text;
}

namespace {

// Only the name is lower-cased, so a name matches only a row whose name holds no capitals.
const ExpectRow* FindRow(const std::string& name) {
    for (const ExpectRow& r : kExpectations) {
        if (Lower(name) == r.name) {
            return &r;
        }
    }
    return nullptr;
}

} // namespace

bool FindExpectation(const std::string& name, std::string* usage, std::string* what) {
    const ExpectRow* row = FindRow(name);
    if (row == nullptr) {
        return false;
    }
    *usage = row->usage;
    *what = row->what;
    return true;
}

std::vector<std::string> ExpectationNames() {
    std::vector<std::string> names;
    for (const ExpectRow& r : kExpectations) {
        names.emplace_back(r.name);
    }
    return names;
}

std::string UnknownExpectation(const std::vector<std::string>& a) {
    // The result is empty when the second word names a row. Otherwise it says what is wrong, adds
    // the nearest name when Nearest finds one, and lists every check separated by spaces.
    if (a.size() >= 2 && FindRow(a[1]) != nullptr) {
        return std::string();
    }
    const std::vector<std::string> names = ExpectationNames();
    std::string known;
    for (const std::string& name : names) {
        known += (known.empty() ? "" : " ") + name;
    }
    const std::string near = a.size() >= 2 ? Nearest(a[1], names) : std::string();
    return (a.size() < 2 ? std::string("expect needs a check")
                         : "unknown expectation \"" + a[1] + "\"") +
           (near.empty() ? std::string() : "; did you mean " + near + "?") + " (checks: " + known +
           ")";
}

ExpectOutcome CheckExpectation(GameShell& shell, const std::vector<std::string>& a) {
    const ExpectRow* row = a.size() >= 2 ? FindRow(a[1]) : nullptr;
    if (row == nullptr) {
        return {ExpectOutcome::kBadInput, UnknownExpectation(a)};
    }
    // A missing screen is a failed expectation, not bad input, and it is checked before the
    // function runs, so functions of such rows may use Menu() freely.
    if (row->needsScreen && shell.Menu() == nullptr) {
        return {ExpectOutcome::kFailed, "no screen is loaded"};
    }
    std::string failure;
    // False from the function means the words do not fit its usage; the row's usage and help line
    // become the message.
    if (!row->check(shell, a, &failure)) {
        return {ExpectOutcome::kBadInput,
                "usage: " + std::string(row->usage) + "  (" + row->what + ")"};
    }
    return failure.empty() ? ExpectOutcome{ExpectOutcome::kMet, std::string()}
                           : ExpectOutcome{ExpectOutcome::kFailed, failure};
}

} // namespace host
