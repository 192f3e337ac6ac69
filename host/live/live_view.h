// The live view's answers: what each request to the server gets, decided apart from the sockets
// (live_server.h carries the bytes). It runs steps on the session (the one step table of the
// prompt and the scripts), keeps the state the page shows (the picture, the last step with its
// journal lines, the breaches so far, the contract check at the end) and guards the door:
//   - a request must name the server's own address in its Host header ("127.0.0.1:PORT" or
//     "localhost:PORT"), else 421: a page elsewhere that rebinds a name of its own to this
//     machine is turned away;
//   - its path must start with the random token of the printed address, else 403;
//   - the page, the picture and the state are read with GET, steps and the end with
//     POST only, else 405 with the methods allowed; any other path is 404;
//   - a step is one line of text; a step the prompt would refuse gets 400 and the prompt's own
//     message; once the session has ended a step gets 409.
// Every answer is plain text, HTML, SVG or JSON, never a file of the game folder.
//
// One thread at a time: the server calls it from its one thread, and steps typed at the prompt
// come through that thread too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/driver/session.h"
#include "host/live/output_capture.h"

namespace host {

struct LiveRequest {
    std::string method; // "GET", "POST", ...
    std::string target; // the path with its query
    std::string host;   // the Host header; empty when there was none
    std::string body;
};

struct LiveResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::string allow;    // the methods allowed, for a 405
    std::string location; // where a 308 sends the browser
};

class LiveView {
public:
    // `capture` holds what the session says (its output stream goes through it).
    LiveView(Session& session, OutputCapture& capture, std::string token, uint16_t port);

    LiveResponse Handle(const LiveRequest& request);

    // One step typed at the prompt (`person`) or read from standard input: run as the page's
    // are, so the page follows it. "quit" ends the session. A refused step counts against the
    // exit status only when no person typed it (a person, like the page's, sees why and goes
    // on). Returns the step's exit status.
    int RunTyped(const std::string& line, const std::string& where, bool person);
    // Ends the session once: the contract check, kept for the page. Later calls do nothing.
    void End();
    bool Ended() const { return ended_; }
    // True once a request asked for the end (the server closes after answering it).
    bool EndRequested() const { return endRequested_; }
    // The address to open: "http://127.0.0.1:PORT/TOKEN/".
    std::string Address() const;

private:
    LiveResponse Step(const std::string& body);
    LiveResponse EndRequest();
    int Run(const std::string& line, const std::string& where, bool person);
    std::string State(long since);
    const std::string& Picture();

    Session& session_;
    OutputCapture& capture_;
    std::string token_;
    uint16_t port_;
    long version_ = 0;    // counts the steps taken, so the page knows when to redraw
    long pictureOf_ = -1; // the version the picture was drawn for
    std::string picture_;
    int steps_ = 0;
    std::string lastStep_; // the last step, where it came from
    std::string lastSaid_; // what the session said for it (UTF-8, no colours)
    std::vector<std::string> lastJournal_;
    size_t lastJournalMore_ = 0; // lines of it left out
    int lastStatus_ = kExitOk;
    bool ended_ = false;
    bool endRequested_ = false;
    std::string check_; // the contract check, once ended
};

// `text` (UTF-8) as a JSON string, quotes included; '<', '>' and '&' escaped as well, so it can
// stand in a page.
std::string JsonString(const std::string& text);

} // namespace host
