// The live view's server: menuhost --serve. It listens on the loopback address only (this
// machine's browsers, nobody else's), under an address that carries a random token, and hands
// every request to the live view (live_view.h), which decides the answer. Requests are bounded:
// 8 KiB of header (else 431), 4 KiB of body (else 413), 30 seconds of silence on a connection
// (it is closed), 64 connections at once (more are closed unanswered).
//
// Beside the page, steps typed at the terminal (or piped to standard input) run on the same
// session, one at a time with the page's, so the page follows them; at a terminal the prompt
// reads plain lines. The session ends with Ctrl-C (or SIGTERM), "quit" typed or sent, the page's
// End button, or the end of a terminal's input (Ctrl-D); the end of piped input leaves the page
// serving. Then the contract check is made once, pages still open are shown it for a second,
// and the server closes.
//
// Ctrl-C is the one the platform counts (platform::CatchInterrupts, which the program calls before
// serving), the same as at the prompt; the server looks for it between requests.
//
// Uses Boost.Asio and Boost.Beast (header-only), which wrap the operating system's sockets (and
// SIGTERM on POSIX) on Linux and Windows alike.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "host/driver/session.h"
#include "host/live/output_capture.h"

namespace host {

struct ServeOptions {
    uint16_t port = 0;             // 0: any free port
    std::istream* steps = nullptr; // steps read beside the page; none: only the page drives
    bool prompt = false;           // `steps` is a person at a terminal
    std::string stepsName = "stdin";
};

// Whether this menuhost has the server (a build without Boost's headers has not).
bool LiveViewBuilt();

// Serves `session` (whose output stream is `capture`'s) until the session ends, then ends it
// (the contract check). Says the address and how to end on `out`. 1 when it served; 0 with
// *error (what, where, what to do) when it could not listen, before anything ran.
[[nodiscard]] int Serve(Session& session, OutputCapture& capture, const ServeOptions& options,
                        std::ostream& out, std::string* error);

} // namespace host
