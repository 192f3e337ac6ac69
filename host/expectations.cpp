// Expectations: checks a script makes of the screen, the posted results and the files on disk.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/session.h"
#include "host/words.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode, so CR bytes reach the crlf check unchanged. `*ok` tells
// whether the file could be opened; when it could not, the result is empty.
std::string ReadAll(const fs::path& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::ostringstream data;
    if (*ok) {
        data << in.rdbuf();
    }
    return data.str();
}

} // namespace

// Counts one failed expectation and records it in the journal with where it was made. Every check
// in Expect ends in kExitOk or in this function's kExitBreach, which the caller can pass on as the
// step's result.
int Session::Fail(const std::string& where, const std::string& what) {
    failedExpectations_++;
    journal_.Record("EXPECT FAILED " + where + ": " + what);
    return kExitBreach;
}

// a[1] names the check and is matched ignoring case; the words after it are its arguments. A wrong
// word count or a number that does not parse is bad input (usage said, badInput_ set,
// kExitBadInput), not a failed expectation, so a broken script is told apart from a wrong screen.
int Session::Expect(const std::vector<std::string>& a, const std::string& where) {
    const size_t n = a.size();
    // Used only for malformed lines; a check that runs and does not hold goes through Fail
    // instead.
    auto bad = [&](const char* usage) {
        Say(where + ": usage: " + usage + "\n");
        badInput_ = true;
        return kExitBadInput;
    };
    if (n < 2) {
        return bad("expect WHAT ... (see help)");
    }
    const std::string what = Lower(a[1]);
    if (what == "value" || what == "novalue") {
        // Only value takes a TEXT word: "expect value a.ini Main Name Bob" has n == 6, and "expect
        // novalue a.ini Main Name" has n == 5.
        if ((what == "value" && n != 6) || (what == "novalue" && n != 5)) {
            return bad("expect value FILE SECTION KEY TEXT | expect novalue FILE SECTION KEY");
        }
        // An empty path means Resolve found the file neither under the game root nor under the
        // working directory. Such a file is never parsed, and its failure says "no such file"
        // instead of a parser message.
        const fs::path file = files_.Resolve(a[2].c_str());
        IniFile ini;
        const IniResult r = file.empty() ? IniResult{} : ParseIniFile(file.string().c_str(), &ini);
        if (!r.ok) {
            return Fail(where, a[2] + " cannot be read: " +
                                   (file.empty() ? std::string("no such file") : r.message));
        }
        // A missing section and a missing key both leave e null.
        const IniSection* s = ini.Find(a[3].c_str());
        const IniEntry* e = s != nullptr ? s->Find(a[4].c_str()) : nullptr;
        // novalue passes only when the key is absent; a key with an empty value still counts as
        // present.
        if (what == "novalue") {
            return e == nullptr ? kExitOk
                                : Fail(where, a[2] + " [" + a[3] + "] " + a[4] + " is \"" +
                                                  e->text + "\", expected no such key");
        }
        if (e == nullptr) {
            return Fail(where, a[2] + " has no key " + a[4] + " in section [" + a[3] + "]");
        }
        // The text is compared exactly, including case and spaces.
        return e->text == a[5] ? kExitOk
                               : Fail(where, a[2] + " [" + a[3] + "] " + a[4] + " is \"" + e->text +
                                                 "\", expected \"" + a[5] + "\"");
    }
    if (what == "file" || what == "nofile") {
        if (n != 3) {
            return bad("expect file PATH | expect nofile PATH");
        }
        // Anything Resolve finds counts, a folder included; file passes when it exists and nofile
        // when it does not.
        const bool exists = !files_.Resolve(a[2].c_str()).empty();
        if (exists == (what == "file")) {
            return kExitOk;
        }
        return Fail(where, a[2] + (exists ? " exists" : " does not exist"));
    }
    if (what == "crlf") {
        if (n != 3) {
            return bad("expect crlf FILE");
        }
        bool ok = false;
        const fs::path file = files_.Resolve(a[2].c_str());
        // A file that does not resolve leaves ok false and is reported as unreadable.
        const std::string data = file.empty() ? std::string() : ReadAll(file, &ok);
        if (!ok) {
            return Fail(where, a[2] + " cannot be read");
        }
        // Every LF must follow a CR, and the first bare LF is reported by its byte offset. In
        // "a\r\nb\nc" the LF at offset 2 follows a CR, but the one at offset 4 fails.
        for (size_t i = 0; i < data.size(); ++i) {
            if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) {
                return Fail(where, a[2] + Format(": byte %zu ends a line with LF alone", i));
            }
        }
        // The last line must also end in LF; a file ending in a lone CR fails here.
        if (data.empty() || data.back() != '\n') {
            return Fail(where, a[2] + " is empty or its last line has no line end");
        }
        return kExitOk;
    }
    if (what == "posted" || what == "noposted") {
        int32_t kind = 0;
        int32_t value = 0;
        if (what == "noposted") {
            if (n != 2) {
                return bad("expect noposted");
            }
            // Passes only when the last step posted nothing; otherwise the message names the first
            // (kind, value) pair.
            return lastPosted_.empty()
                       ? kExitOk
                       : Fail(where, Format("the last step posted (%d, %d)", lastPosted_[0].first,
                                            lastPosted_[0].second));
        }
        if (n != 4 || !ParseInt(a[2], &kind) || !ParseInt(a[3], &value)) {
            return bad("expect posted KIND VALUE");
        }
        // Passes if any posted pair matches both numbers, whatever else was posted and in whatever
        // order.
        for (const auto& p : lastPosted_) {
            if (p.first == kind && p.second == value) {
                return kExitOk;
            }
        }
        // On failure every pair is listed, e.g. " (3, 1) (4, 0)"; with none posted, the message
        // says " nothing".
        std::string got;
        for (const auto& p : lastPosted_) {
            got += Format(" (%d, %d)", p.first, p.second);
        }
        return Fail(where, Format("the last step did not post (%d, %d); it posted%s", kind, value,
                                  got.empty() ? " nothing" : got.c_str()));
    }
    if (what == "mission") {
        if (n != 3 || Lower(a[2]) != "created") {
            return bad("expect mission created");
        }
        // Any positive count of missions created by the last step passes.
        return createdInStep_ > 0 ? kExitOk : Fail(where, "the last step created no mission");
    }
    if (what == "screen") {
        if (n != 3) {
            return bad("expect screen NAME|none");
        }
        // An empty screenName_ means no screen is loaded, so "none" becomes the empty name; both
        // sides are compared ignoring case.
        const std::string want = Lower(a[2]) == "none" ? std::string() : Lower(a[2]);
        return Lower(screenName_) == want
                   ? kExitOk
                   : Fail(where, "the screen is " +
                                     (screenName_.empty() ? std::string("none") : screenName_));
    }
    if (what == "clean") {
        // Counts every breach and shell error the journal holds, not only those of the last step.
        if (journal_.Breaches().empty() && journal_.Errors().empty()) {
            return kExitOk;
        }
        return Fail(where, Format("%zu breach(es) and %zu shell error(s) so far",
                                  journal_.Breaches().size(), journal_.Errors().size()));
    }
    if (what == "breach") {
        if (n != 3) {
            return bad("expect breach TEXT");
        }
        // Passes when any breach contains the text; the match is a case-sensitive substring.
        for (const std::string& b : journal_.Breaches()) {
            if (b.find(a[2]) != std::string::npos) {
                return kExitOk;
            }
        }
        return Fail(where, "no breach mentions \"" + a[2] + "\"");
    }
    // The checks below read the loaded menu. Without a menu they fail as expectations before their
    // words are checked, so a malformed line here still counts as failed.
    if (menu_ == nullptr) {
        return Fail(where, "no screen is loaded");
    }
    if (what == "enabled" || what == "disabled") {
        int32_t id = 0;
        if (n != 3 || !ParseInt(a[2], &id)) {
            return bad("expect enabled ID | expect disabled ID");
        }
        HostControl* c = menu_->Button(id);
        if (c == nullptr) {
            return Fail(where, Format("the menu has no control %d", id));
        }
        // enabled is read only as zero or non-zero.
        return (c->enabled != 0) == (what == "enabled")
                   ? kExitOk
                   : Fail(where,
                          Format("control %d is %s", id, c->enabled ? "enabled" : "disabled"));
    }
    if (what == "selected" || what == "rows" || what == "text") {
        int32_t sub = 0;
        int32_t index = 0;
        int32_t number = 0;
        // For text, the fourth argument is literal text; for selected and rows it must parse as a
        // number.
        if (n != 5 || !ParseInt(a[2], &sub) || !ParseInt(a[3], &index) ||
            (what != "text" && !ParseInt(a[4], &number))) {
            return bad("expect selected SUB LIST ROW | expect rows SUB LIST N | expect text SUB "
                       "INDEX TEXT");
        }
        HostPage* page = menu_->SubMenu(sub);
        // text looks for a text control, the other two for a list control, at the given index in
        // the sub-menu.
        HostControl* c =
            page != nullptr ? page->Find(index, what == "text" ? kKindText : kKindList) : nullptr;
        if (c == nullptr) {
            return Fail(where, Format("sub-menu %d has no %s %d", sub,
                                      what == "text" ? "text" : "list", index));
        }
        if (what == "text") {
            return c->text == a[4] ? kExitOk
                                   : Fail(where, Format("text %d of sub-menu %d is \"%s\"", index,
                                                        sub, c->text.c_str()));
        }
        // rows compares the list's item count; selected compares its selected row.
        const int32_t actual = what == "rows" ? static_cast<int32_t>(c->items.size()) : c->selected;
        return actual == number
                   ? kExitOk
                   : Fail(where, Format("list %d of sub-menu %d has %s %d", index, sub,
                                        what == "rows" ? "rows:" : "selected row", actual));
    }
    // An unknown check name is bad input, and the usage lists the known ones.
    return bad("expect value|novalue|file|nofile|crlf|posted|noposted|mission|screen|enabled|"
               "disabled|selected|rows|text|clean|breach ...");
}

} // namespace host
