// Lines typed by a person at a terminal. Where the build has libedit (POSIX), the line can be
// edited, earlier lines come back with the arrow keys, Tab completes the word being typed with
// what the completer offers (once: the common part, or the list of choices when that adds
// nothing) and Ctrl-C cancels the line; elsewhere the line is read plainly after a printed prompt,
// and Ctrl-C cancels it there too. Used only when standard input is a terminal: a script or a
// pipe is read as it is, without a prompt. Interrupts are the platform's (platform::
// CatchInterrupts must be on for Ctrl-C to cancel rather than end the program).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/driver/completion.h"
#include "host/driver/session.h"

namespace host {

class LineInput {
public:
    using Completer = std::function<Completion(const std::string& before)>;
    LineInput(std::string prompt, Completer complete);
    ~LineInput();
    LineInput(const LineInput&) = delete;
    LineInput& operator=(const LineInput&) = delete;

    // The next line without its line end; kEnd at the end of input (Ctrl-D, or Ctrl-Z on
    // Windows), which leaves the cursor after the prompt: the caller ends that line;
    // kInterrupted when Ctrl-C cancelled the line being typed (its line on the terminal is
    // ended here).
    LineRead Next(std::string* line);
    // True when lines can be edited, recalled and completed.
    static bool Edits();

    struct Editor; // the line editor's state, where there is one

private:
    std::string prompt_;
    Completer complete_;
    std::unique_ptr<Editor> editor_;
};

} // namespace host
