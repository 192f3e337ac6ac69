/*
 * Turns each parsed request into an answer without touching sockets. Handle checks the Host
 * header, then the token prefix, then the route, then the method, and only then serves the page,
 * the SVG picture, the JSON state, a step or the end. Steps from the page and from RunTyped both
 * go through Run, which runs the step on the session and keeps what it said and the journal lines
 * it added. Each Run and the first End bump version_, which State and Picture compare against to
 * skip work the browser already has. End finishes the session once and keeps the contract check
 * for every later state answer.
 */
#include "host/live/live_view.h"

#include <algorithm>

#include "host/driver/steps.h"
#include "host/ledger/bounded_text.h"
#include "host/live/live_page.h"
#include "host/picture/picture_text.h"
#include "host/picture/screen_picture.h"
#include "host/shell/typed_text.h"

namespace host {

namespace {

// A step's journal lines the page shows; the rest are counted.
constexpr size_t kJournalShown = 400;
// The breaches the page lists (the newest); the count says how many there are.
constexpr size_t kBreachesShown = 50;

// A plain-text answer with the default content type; a newline is appended to the message.
LiveResponse Text(int status, const std::string& text) {
    LiveResponse r;
    r.status = status;
    r.body = text + "\n";
    return r;
}

LiveResponse Json(int status, const std::string& json) {
    LiveResponse r;
    r.status = status;
    r.contentType = "application/json";
    r.body = json;
    return r;
}

// Compares the whole token whatever its first difference, so the time taken tells nothing.
bool SameToken(const std::string& given, const std::string& token) {
    // A length mismatch already counts as a difference, yet the loop still walks all of token.
    // Positions past the end of given count as 1, so a prefix of the token never matches. For
    // example, given "/ab" against "/abc" starts at 1, and i = 3 ORs in 1 again.
    unsigned difference = given.size() == token.size() ? 0 : 1;
    for (size_t i = 0; i < token.size(); ++i) {
        difference |= static_cast<unsigned>(i < given.size() ? given[i] ^ token[i] : 1);
    }
    return difference == 0;
}

// Builds the items in [first, end) as a JSON array of strings, each made Readable before escaping;
// first == end gives "[]".
std::string JsonList(const std::vector<std::string>& items, size_t first, size_t end) {
    std::string out = "[";
    for (size_t i = first; i < end; ++i) {
        if (i != first) {
            out += ',';
        }
        out += JsonString(Readable(items[i]));
    }
    return out + "]";
}

} // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            out += Format("\\u%04x", byte);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

LiveView::LiveView(Session& session, OutputCapture& capture, std::string token, uint16_t port)
    : session_(session), capture_(capture), token_(std::move(token)), port_(port) {}

std::string LiveView::Address() const {
    return Format("http://127.0.0.1:%u/%s/", static_cast<unsigned>(port_), token_.c_str());
}

LiveResponse LiveView::Handle(const LiveRequest& request) {
    const std::string port = std::to_string(port_);
    // A request with no Host header has an empty host and is refused here. The port must be
    // present and equal, so a bare "localhost" fails too.
    if (request.host != "127.0.0.1:" + port && request.host != "localhost:" + port) {
        return Text(421, "menuhost answers only requests for 127.0.0.1:" + port +
                             "; open the address it printed");
    }
    // When there is no '?', query is npos and substr keeps the whole target as the path.
    const size_t query = request.target.find('?');
    const std::string path = request.target.substr(0, query);
    const std::string prefix = "/" + token_ + "/";
    // The prefix includes the trailing slash, so "/TOKEN" alone falls into this branch. It gets a
    // 308 to the slashed address rather than a 403.
    if (path.size() < prefix.size() || !SameToken(path.substr(0, prefix.size()), prefix)) {
        if (SameToken(path, "/" + token_)) {
            LiveResponse r = Text(308, "the session's page is at " + Address());
            r.location = Address();
            return r;
        }
        return Text(403, "forbidden: open the address menuhost printed; it carries the "
                         "session's token");
    }
    // Whatever follows the prefix picks the route. The empty string is the page itself; a path
    // with further slashes matches no route and gets 404.
    const std::string what = path.substr(prefix.size());
    struct Route {
        const char* path;
        const char* method;
    };
    static const Route kRoutes[] = {
        {"", "GET"}, {"picture.svg", "GET"}, {"state", "GET"}, {"step", "POST"}, {"end", "POST"},
    };
    const auto route = std::find_if(std::begin(kRoutes), std::end(kRoutes),
                                    [&](const Route& r) { return what == r.path; });
    if (route == std::end(kRoutes)) {
        return Text(404, "no such page here: " + Readable(what, 200) +
                             "; the page is at the address menuhost printed");
    }
    // The method is compared exactly, so HEAD on the page gets 405. For the empty route the
    // message says "the page" instead of an empty name.
    if (request.method != route->method) {
        LiveResponse r = Text(405, std::string(route->path[0] != 0 ? route->path : "the page") +
                                       " takes " + route->method + " only");
        r.allow = route->method;
        return r;
    }
    if (what.empty()) {
        LiveResponse r;
        r.contentType = "text/html; charset=utf-8";
        r.body = LivePage();
        return r;
    }
    if (what == "picture.svg") {
        LiveResponse r;
        r.contentType = "image/svg+xml";
        r.body = Picture();
        return r;
    }
    if (what == "state") {
        // A since of -1 never equals version_, which starts at 0 and only grows, so the full state
        // is sent. This happens when since is absent or does not parse. The number ends at the
        // next '&', so "?since=4&x=1" gives 4.
        long since = -1;
        const std::string key = "since=";
        const size_t at =
            query == std::string::npos ? std::string::npos : request.target.find(key, query);
        if (at != std::string::npos) {
            int32_t value = 0;
            const std::string number = request.target.substr(at + key.size());
            since = ParseInt(number.substr(0, number.find('&')), &value) ? value : -1;
        }
        return Json(200, State(since));
    }
    if (what == "step") {
        return Step(request.body);
    }
    return EndRequest();
}

LiveResponse LiveView::Step(const std::string& body) {
    // After the end, every page step is refused with 409 and nothing runs.
    if (ended_) {
        return Json(409, "{\"status\":\"refused\",\"message\":" +
                             JsonString("the session has ended; start menuhost again") + "}");
    }
    std::string line = body;
    // Trailing CR and LF are stripped first, so a body sent with a final newline still counts as
    // one line. Any CR, LF or NUL left inside means more than one line and is refused, as is a
    // blank body.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos ||
        SplitStep(line).empty()) {
        return Json(400, "{\"status\":\"refused\",\"message\":" +
                             JsonString("a request carries one step, on one line (type help "
                                        "for the list)") +
                             "}");
    }
    // "quit" from the page ends the session instead of running as a step, just as RunTyped treats
    // it.
    if (Lower(SplitStep(line)[0]) == "quit") {
        return EndRequest();
    }
    // Page steps are numbered "page:1", "page:2" and so on. The label is passed to the session
    // with the step, and the refusal search below looks for it in what was said.
    const std::string where = Format("page:%d", ++steps_);
    const int status = Run(line, where, true);
    session_.Forgive(); // the page shows why; whoever clicked goes on
    if (status == kExitBadInput) {
        // The prompt's own message: the line that names the step.
        std::string message;
        // Keeps the last line of the capture that starts with "page:N: ", up to its newline. If
        // that line has no newline, find gives npos and substr takes the rest. If no line matches,
        // the whole capture is sent.
        const std::string mark = where + ": ";
        for (size_t at = lastSaid_.find(mark); at != std::string::npos;
             at = lastSaid_.find(mark, at + 1)) {
            message = lastSaid_.substr(at, lastSaid_.find('\n', at) - at);
        }
        return Json(400, "{\"status\":\"refused\",\"message\":" +
                             JsonString(message.empty() ? lastSaid_ : message) + "}");
    }
    return Json(200, State(-1));
}

// End does nothing the second time, so a repeated end request still answers 200 with the state.
// endRequested_ tells the server to close after replying.
LiveResponse LiveView::EndRequest() {
    End();
    endRequested_ = true;
    return Json(200, State(-1));
}

// A blank line, or any line after the end, returns ok without running anything. Forgive is called
// only for a person's step, so refusals from a script or stdin still count toward the exit status.
int LiveView::RunTyped(const std::string& line, const std::string& where, bool person) {
    const std::vector<std::string> words = SplitStep(line);
    if (ended_ || words.empty()) {
        return kExitOk;
    }
    if (Lower(words[0]) == "quit") {
        End();
        endRequested_ = true;
        return kExitOk;
    }
    const int status = Run(line, where, person);
    if (person) {
        session_.Forgive();
    }
    return status;
}

int LiveView::Run(const std::string& line, const std::string& where, bool person) {
    capture_.Take(); // what was said before is not this step's
    const Journal& journal = session_.Shell().Journal();
    const std::vector<std::string>& lines = journal.Lines();
    // Counted from the journal's first line ever: the step may drop old lines to keep it small.
    const size_t recorded = journal.Dropped() + lines.size();
    lastStatus_ = session_.RunStep(line, where, person);
    session_.FlushOutput();
    // before is the index, in the current lines, of the first line this step added. With 10
    // dropped and 5 kept, recorded is 15 and before is 5 if nothing more was dropped. If the step
    // dropped 12 more, Dropped is 22, so before clamps to 0 and every remaining line is the
    // step's.
    const size_t before = recorded - std::min(recorded, journal.Dropped());
    lastSaid_ = Readable(capture_.Take(), OutputCapture::kKept + 200);
    lastStep_ = where + "  " + Readable(line, 1024);
    // At most kJournalShown (400) of the step's lines are kept, and the rest are only counted.
    // Clamping before to end keeps the iterator range valid.
    const size_t end = std::min(lines.size(), before + kJournalShown);
    lastJournal_.assign(lines.begin() + static_cast<std::ptrdiff_t>(std::min(before, end)),
                        lines.begin() + static_cast<std::ptrdiff_t>(end));
    lastJournalMore_ = lines.size() - end;
    // Bumping the version makes the next state request send everything and the next picture
    // request redraw.
    version_++;
    return lastStatus_;
}

// Any pending capture is cleared first, so only what Finish says is kept. The check is taken from
// its "== contract check" heading onward, or is the whole text when no heading appears.
void LiveView::End() {
    if (ended_) {
        return;
    }
    ended_ = true;
    capture_.Take();
    session_.Finish();
    session_.FlushOutput();
    const std::string said = Readable(capture_.Take(), OutputCapture::kKept + 200);
    const size_t at = said.find("== contract check");
    check_ = at == std::string::npos ? said : said.substr(at);
    version_++;
}

const std::string& LiveView::Picture() {
    // pictureOf_ starts at -1, so the first call always draws; after that a draw happens only when
    // version_ has moved.
    if (pictureOf_ != version_) {
        picture_ = DrawScreen(session_.Shell());
        pictureOf_ = version_;
    }
    return picture_;
}

std::string LiveView::State(long since) {
    // A client that already has this version gets only the number back.
    if (since == version_) {
        return Format("{\"version\":%ld}", version_);
    }
    const GameShell& shell = session_.Shell();
    const Journal& journal = shell.Journal();
    std::string s = Format("{\"version\":%ld,\"ended\":%s,", version_, ended_ ? "true" : "false");
    s += "\"screen\":" + JsonString(Readable(shell.CurrentScreen(), 256)) + ",";
    s += "\"svg\":" + JsonString(Picture()) + ",";
    s += "\"step\":" + JsonString(lastStep_) + ",";
    s += std::string("\"status\":\"") +
         (lastStatus_ == kExitOk       ? "ok"
          : lastStatus_ == kExitBreach ? "failed expectation"
                                       : "refused") +
         "\",";
    s += "\"said\":" + JsonString(lastSaid_) + ",";
    s += "\"journal\":" + JsonList(lastJournal_, 0, lastJournal_.size()) + ",";
    s += Format("\"journalMore\":%zu,", lastJournalMore_);
    const auto& breaches = journal.Breaches();
    // Breaches list the newest 50: for 120 breaches, first is 70 and the list covers 70 to 119,
    // while breachCount says 120. Errors, by contrast, list the first 50.
    const size_t first = breaches.size() > kBreachesShown ? breaches.size() - kBreachesShown : 0;
    s += Format("\"breachCount\":%zu,", breaches.size());
    s += "\"breaches\":" + JsonList(breaches, first, breaches.size()) + ",";
    s += "\"errors\":" +
         JsonList(journal.Errors(), 0, std::min<size_t>(journal.Errors().size(), kBreachesShown)) +
         ",";
    // The pages the shell can show, for the page step.
    s += "\"pages\":[";
    // With no menu the pages array stays empty. Each page is marked shown when its index equals
    // the menu's current page.
    if (const HostMenu* menu = shell.Menu(); menu != nullptr) {
        for (size_t i = 0; i < menu->pages.size(); ++i) {
            const HostPage& page = *menu->pages[i];
            s += Format("%s{\"index\":%d,\"shown\":%s,\"caption\":", i == 0 ? "" : ",",
                        page.pageIndex, page.pageIndex == menu->currentPage ? "true" : "false") +
                 JsonString(Readable(page.caption, 256)) + "}";
        }
    }
    s += "],\"check\":" + JsonString(check_) + "}";
    return s;
}

} // namespace host
