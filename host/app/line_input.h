// Lines typed by a person at a terminal. Where the build has libedit (POSIX), the line can be
// edited and earlier lines come back with the arrow keys; elsewhere it is read plainly after a
// printed prompt. Used only when standard input is a terminal: a script or a pipe is read as it
// is, without a prompt.
#pragma once

#include <string>

namespace host {

class LineInput {
public:
    explicit LineInput(std::string prompt);
    ~LineInput();
    LineInput(const LineInput&) = delete;
    LineInput& operator=(const LineInput&) = delete;

    // The next line without its line end; false at the end of input (Ctrl-D, or Ctrl-Z on
    // Windows). The end leaves the cursor after the prompt: the caller ends that line.
    bool Next(std::string* line);
    // True when lines can be edited and recalled.
    static bool Edits();

private:
    std::string prompt_;
};

} // namespace host
